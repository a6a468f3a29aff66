#!/usr/bin/env bash
# End to end, what the executable refuses before a run: each case gives its exit status and
# exactly one line on standard error, and leaves every file as it was. The cases are the rows of
# the bad-input table in docs/bad-input.md.
set -euo pipefail
mazewalk=$1
out=$2
source "$(dirname "$0")/checks.sh"
rm -rf "$out"
mkdir -p "$out/folder" "$out/folder.png"
cd "$out"

printf '1 0x48\n20 0xC8\n30 0x01\n' >walk.keys
mkfifo fifo.png
ln -s walk.keys script.png
printf '1 0x48\r20 0xC8\r30 0x01\r' >mac.keys
{ printf '1 '; head -c 100000 /dev/zero | tr '\0' x; printf '\n'; } >long.keys
printf '1 0x4\0\n2 0x01\n' >nul.keys
printf '\xFF\xFE1\0 \0001\0\n\0' >utf16.keys
# Settings files with a bad line.
printf '# mine\nfullscreen\n' >line.conf
printf 'trace = walk.trace\n' >name.conf
printf 'pace = 50\n\nscaling = bilinear\n' >value.conf
printf "pace = 50\nscaling = 'integer\n" >quote.conf
# The default settings file holds only a comment: no setting for the other cases, and a file
# that --write-config must leave alone.
mkdir -p config/mazewalk
printf '# mine\n' >config/mazewalk/mazewalk.conf
export XDG_CONFIG_HOME=$PWD/config

# One case a line: expected status | expected standard error | arguments (one a field, ';').
cases=$(cat <<'CASES'
2|mazewalk: --pace: expected passes per second from 0.01 to 1000000, or "max", found "1e-10"|--headless;--script;walk.keys;--pace;1e-10
2|mazewalk: --pace: expected passes per second from 0.01 to 1000000, or "max", found "2e6"|--pace;2e6
2|mazewalk: --trace: the path is empty|--headless;--script;walk.keys;--trace;
2|mazewalk: unknown option --headles; did you mean --headless?|--headles;--script;walk.keys
2|mazewalk: unknown option --zzz (see --help)|--zzz
2|mazewalk: --screenshot: the path is empty|--headless;--script;walk.keys;--screenshot;
2|mazewalk: --trace and --script name the same file (./walk.keys): the trace would replace the key script|--headless;--script;walk.keys;--trace;./walk.keys
2|mazewalk: --screenshot and --script name the same file (script.png): the screenshot would replace the key script|--headless;--script;walk.keys;--screenshot;script.png
2|mazewalk: --screenshot and --trace name the same file (out.png): the screenshot would replace the trace|--headless;--script;walk.keys;--trace;out.png;--screenshot;out.png
2|mazewalk: --screenshot: cannot tell the format of "shot.jpg"; the supported one is .png (an indexed PNG)|--headless;--script;walk.keys;--screenshot;shot.jpg
2|mazewalk: --record and --script name the same file (walk.keys): the recording would replace the key script|--headless;--script;walk.keys;--record;walk.keys
2|mazewalk: --capture and --trace name the same file (out.gif): the capture would replace the trace|--headless;--script;walk.keys;--trace;out.gif;--capture;out.gif
2|mazewalk: --record: the path is empty|--record;
2|mazewalk: folder: is a directory|--headless;--script;walk.keys;--trace;folder
2|mazewalk: folder.png: is a directory|--headless;--script;walk.keys;--screenshot;folder.png
2|mazewalk: fifo.png: is a FIFO, not a regular file|--headless;--script;walk.keys;--screenshot;fifo.png
4|mazewalk: missing/walk.png: cannot create: No such file or directory|--headless;--script;walk.keys;--screenshot;missing/walk.png
4|mazewalk: missing/walk.trace: cannot create: No such file or directory|--headless;--script;walk.keys;--trace;missing/walk.trace
2|mazewalk: folder: is a directory, not a key script|--headless;--script;folder
2|mazewalk: missing.keys: cannot open: No such file or directory|--headless;--script;missing.keys
2|mazewalk: mac.keys:1: a carriage return inside the line: lines must end in a line feed (LF or CR LF), not in a carriage return alone|--headless;--script;mac.keys
2|mazewalk: long.keys:1: the line is longer than 4096 bytes: "1 xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"...|--headless;--script;long.keys
2|mazewalk: nul.keys:1: byte "0x4\0" is neither 0x-hexadecimal nor decimal|--headless;--script;nul.keys
2|mazewalk: utf16.keys:1: the script is UTF-16 text (it starts with a UTF-16 byte-order mark); save it as UTF-8 or ASCII|--headless;--script;utf16.keys
2|mazewalk: missing.keys: cannot open: No such file or directory|--script;missing.keys
2|mazewalk: mac.keys:1: a carriage return inside the line: lines must end in a line feed (LF or CR LF), not in a carriage return alone|mac.keys
2|mazewalk: line.conf:2: expected "name = value", found "fullscreen"|--config;line.conf
2|mazewalk: name.conf:1: "trace" is no setting; the settings are pace, threads, scaling, fullscreen, window, scale, screenshot-dir, hints, wasd|--config;name.conf;--headless;--script;walk.keys
2|mazewalk: value.conf:3: --scaling: bilinear not in {sharp,nearest,integer}|--config;value.conf;--scaling;sharp
2|mazewalk: --config: File does not exist: missing.conf (see --help)|--config;missing.conf
2|mazewalk: --config excludes --no-config (see --help)|--config;value.conf;--no-config
2|mazewalk: quote.conf:2: scaling: a quoted value must end with its quote and the line|--config;quote.conf
2|mazewalk: unknown option -v; did you mean -V (--version)?|-v
2|mazewalk: PWD/config/mazewalk/mazewalk.conf: already exists, and is left as it is (edit it, or remove it to write the default one)|--write-config
2|mazewalk: --pace excludes --write-config (see --help)|--write-config;--pace;50
CASES
)

listing() { find . -printf '%p %y %s\n' | sort; }
before=$(listing)
while IFS='|' read -r expected_status expected_error fields; do
  expected_error=${expected_error//PWD/$PWD}
  IFS=';' read -ra arguments <<<"$fields"
  # A trailing empty field is an empty argument.
  [[ $fields == *';' ]] && arguments+=("")
  status=0
  "$mazewalk" "${arguments[@]}" </dev/null >stdout.txt 2>stderr.txt || status=$?
  ((status == expected_status)) ||
    fail "mazewalk ${arguments[*]}: status $status, expected $expected_status ($(cat stderr.txt))"
  [[ $(cat stderr.txt) == "$expected_error" && $(wc -l <stderr.txt) == 1 ]] ||
    fail "mazewalk ${arguments[*]}: standard error [$(cat stderr.txt)], expected [$expected_error]"
  [[ ! -s stdout.txt ]] || fail "mazewalk ${arguments[*]}: printed [$(cat stdout.txt)]"
  rm stdout.txt stderr.txt
  [[ $(listing) == "$before" ]] || fail "mazewalk ${arguments[*]}: changed the folder"
done <<<"$cases"
echo "$(wc -l <<<"$cases") bad inputs refused before the run"
