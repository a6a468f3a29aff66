#!/usr/bin/env bash
# End to end, what an install gives a user: installs the build into a temporary prefix, runs the
# installed program headless on an example script, renders the installed manual page and checks
# that it documents every option that --help lists, and checks the desktop entry, its icon and
# the bash completion.
set -euo pipefail
build=$1
source_dir=$2
out=$3
source "$(dirname "$0")/checks.sh"
for tool in man desktop-file-validate; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/ensure-packages test)"
done
rm -rf "$out"
mkdir -p "$out"
cd "$out"
prefix=$out/prefix

cmake --install "$build" --prefix "$prefix" >install.log || fail "install failed: $(cat install.log)"
for file in bin/mazewalk share/man/man1/mazewalk.1 share/applications/mazewalk.desktop \
  share/icons/hicolor/256x256/apps/mazewalk.png share/bash-completion/completions/mazewalk; do
  [[ -f $prefix/$file ]] || fail "the install has no $file"
done
mazewalk=$prefix/bin/mazewalk
[[ -x $mazewalk ]] || fail "the installed program cannot be run"

# The installed program replays an example script exactly.
"$mazewalk" --headless --script "$source_dir/tests/scripts/walk.keys" --trace walk.trace \
  >stdout.txt 2>stderr.txt || fail "the installed program exited with $? ($(cat stderr.txt))"
cmp -s walk.trace "$source_dir/tests/scripts/walk.trace" ||
  fail "the installed program's trace differs from tests/scripts/walk.trace"

# The manual page renders, and names every option of --help.
# Plain text: man strips the formatting when its output is no terminal.
LC_ALL=C MANWIDTH=200 man -l "$prefix/share/man/man1/mazewalk.1" >manual.txt 2>man.err
[[ -s manual.txt && ! -s man.err ]] || fail "man -l did not render the page: $(cat man.err)"
for section in NAME SYNOPSIS OPTIONS 'KEY SCRIPTS' TRACES 'EXIT STATUS' FILES; do
  grep -q "^$section\$" manual.txt || fail "the manual page has no $section section"
done
"$mazewalk" --help >help.txt
options=$(grep -o -- '--[a-z][a-z-]*' help.txt | sort -u)
[[ -n $options ]] || fail "--help lists no option"
for option in $options; do
  grep -Eq -- "(^|[^a-z-])$option([^a-z-]|\$)" manual.txt ||
    fail "the manual page does not document $option"
done

# The desktop entry is valid and starts the installed name; its icon is the program's picture.
desktop-file-validate "$prefix/share/applications/mazewalk.desktop" ||
  fail "the desktop entry does not validate"
grep -qx 'Exec=mazewalk' "$prefix/share/applications/mazewalk.desktop" ||
  fail "the desktop entry does not start mazewalk"
[[ $(png_header "$prefix/share/icons/hicolor/256x256/apps/mazewalk.png") == "256 256 8 2" ]] ||
  fail "the icon is not a 256 x 256 PNG"

# The completion offers the options --help lists, and the values of --scaling.
completion=$prefix/share/bash-completion/completions/mazewalk
complete_words() {  # words of the line being completed...
  bash -c 'source /usr/share/bash-completion/bash_completion
    source "$1"; shift
    COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
    _mazewalk "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf "%s\n" "${COMPREPLY[@]}"' completion "$completion" "$@"
}
[[ $(complete_words "$mazewalk" --sca | sort | tr '\n' ' ') == "--scale --scaling " ]] ||
  fail "completing --sca gave [$(complete_words "$mazewalk" --sca | tr '\n' ' ')]"
[[ $(complete_words "$mazewalk" --scaling "" | tr '\n' ' ') == "sharp nearest integer " ]] ||
  fail "completing --scaling gave [$(complete_words "$mazewalk" --scaling "" | tr '\n' ' ')]"
[[ $(complete_words "$mazewalk" --threads "" | head -n 2 | tr '\n' ' ') == "auto 1 " ]] ||
  fail "completing --threads gave [$(complete_words "$mazewalk" --threads "" | tr '\n' ' ')]"
touch shot.png shot.txt
offered=$(complete_words "$mazewalk" --screenshot "" | tr '\n' ' ')
[[ $offered == *"shot.png "* && $offered != *"shot.txt"* ]] ||
  fail "completing --screenshot gave [$offered], not the PNG files"
echo "install checks passed"
