#!/usr/bin/env bash
# End to end, what an install gives a user. After building only the program, as scripts/run
# does, in a build folder of its own (or, with "this", the build under test, for the sanitized
# builds): installs it into a temporary prefix and checks the installed tree; uninstalls it;
# then makes the Debian package (cpack -G DEB), unpacks it into a scratch root and checks that
# tree the same way, the binary stripped, the dependencies named, lintian --pedantic silent (when
# lintian is installed), and its manual page and changelog the same when made on other days.
# The checks of a tree: every file is there, the program in games/, the installed program
# replays an example script exactly and finds the benchmark's walk, the manual pages are
# compressed and the program's renders and documents every option that --help lists, the
# desktop entry is named by the AppStream ID and starts the installed program, the metainfo and
# the icons are valid, the completion completes.
#   tests/e2e/install_run.sh BUILD SOURCE OUT fresh|this [CXX]
set -euo pipefail
build=$1
source_dir=$2
out=$3
mode=$4
compiler=${5:-c++}
source "$(dirname "$0")/checks.sh"
for tool in man desktop-file-validate appstreamcli gzip; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/ensure-packages test)"
done
rm -rf "$out"
mkdir -p "$out"
cd "$out"

if [[ $mode == fresh ]]; then
  program_build=$out/build
  # No debugging data, which a package strips anyway and which is a fifth of the compile time.
  cmake -S "$source_dir" -B "$program_build" -DCMAKE_CXX_COMPILER="$compiler" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" \
    -DMAZEWALK_BUILD_TESTS=OFF -DMAZEWALK_BUILD_BENCHMARKS=OFF >configure.log 2>&1 ||
    fail "configuring the program's own build failed: $(tail -n 5 configure.log)"
  cmake --build "$program_build" --target mazewalk -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" \
    >build.log 2>&1 ||
    fail "building only the program failed: $(tail -n 5 build.log)"
else
  program_build=$build
fi

sizes=(16 32 48 64 128 256)
installed_files=(games/mazewalk share/man/man6/mazewalk.6.gz share/man/man5/mazewalk.conf.5.gz
  share/bash-completion/completions/mazewalk share/mazewalk/benchmark.keys
  share/doc/mazewalk/copyright)
for size in "${sizes[@]}"; do
  installed_files+=("share/icons/hicolor/${size}x${size}/apps/mazewalk.png")
done

# ROOT [PREFIX]: the tree the program is installed in, for the prefix it was installed for (the
# package's /usr, unpacked into ROOT/usr), ROOT itself by default.
check_tree() {
  local root=$1 prefix=${2:-$1} file size metainfo page
  for file in "${installed_files[@]}"; do
    [[ -f $root/$file ]] || fail "$root has no $file"
  done
  metainfo=("$root"/share/metainfo/*.metainfo.xml)
  [[ -f ${metainfo[0]} ]] || fail "$root has no AppStream metainfo in share/metainfo"
  local id desktop
  id=$(basename "${metainfo[0]}" .metainfo.xml)
  desktop=$root/share/applications/$id.desktop
  [[ -f $desktop ]] || fail "$root has no desktop entry named by the AppStream ID $id"
  [[ $(find "$root/share/applications" -type f | wc -l) == 1 ]] ||
    fail "$root has desktop entries besides $id.desktop: $(ls "$root/share/applications")"
  local mazewalk=$root/games/mazewalk
  [[ -x $mazewalk ]] || fail "the installed program cannot be run"
  [[ ! -e $root/bin ]] || fail "$root has a bin folder: $(ls "$root/bin")"

  # Every manual page compressed, as Debian installs them.
  while IFS= read -r -d '' page; do
    [[ $page == *.gz ]] && gzip -t "$page" || fail "the manual page $page is not compressed"
  done < <(find "$root/share/man" -type f -print0)

  # The installed program replays an example script exactly, and its benchmark finds its walk.
  replays_to "$source_dir/tests/scripts/walk.keys" "$source_dir/tests/scripts/walk.trace" \
    "the installed program does not replay tests/scripts/walk.keys"
  "$mazewalk" --benchmark --repeat 1 >benchmark.txt 2>stderr.txt ||
    fail "the installed benchmark exited with $? ($(cat stderr.txt))"
  grep -q '^run 1 of 1: ' benchmark.txt || fail "the installed benchmark printed $(cat benchmark.txt)"

  # The manual page renders, and names every option of --help.
  # Plain text: man strips the formatting when its output is no terminal.
  LC_ALL=C MANWIDTH=200 man -l "$root/share/man/man6/mazewalk.6.gz" >manual.txt 2>man.err
  [[ -s manual.txt && ! -s man.err ]] || fail "man -l did not render the page: $(cat man.err)"
  local section option options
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

  # The desktop entry is valid and starts the installed program by its path (games/ is not on
  # every PATH); the metainfo is valid, launches that entry, and the tree's desktop entry and
  # icons agree with it; the icons are square PNGs of their sizes.
  desktop-file-validate "$desktop" || fail "the desktop entry does not validate"
  grep -qx "Exec=$prefix/games/mazewalk" "$desktop" ||
    fail "the desktop entry does not start $prefix/games/mazewalk: $(grep Exec= "$desktop")"
  grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "${metainfo[0]}" ||
    fail "the metainfo does not launch $id.desktop"
  appstreamcli validate --no-net --pedantic "${metainfo[0]}" >appstream.txt 2>&1 ||
    fail "the AppStream metainfo does not validate: $(cat appstream.txt)"
  appstreamcli validate-tree --no-net "$root" >appstream-tree.txt 2>&1 ||
    fail "the installed tree does not validate: $(cat appstream-tree.txt)"
  grep -q '<project_license>MIT</project_license>' "${metainfo[0]}" ||
    fail "the metainfo names no MIT licence"
  for size in "${sizes[@]}"; do
    [[ $(png_header "$root/share/icons/hicolor/${size}x${size}/apps/mazewalk.png") == \
      "$size $size 8 2" ]] || fail "the ${size}x${size} icon is not a $size x $size PNG"
  done

  # The completion offers the options --help lists and the values of --scaling and --threads,
  # and PNG files for --screenshot.
  local completion=$root/share/bash-completion/completions/mazewalk offered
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
  # Typed by its name where games/ is not on the PATH (root's), the installed program answers.
  grep -q "program=$prefix/games/mazewalk\$" "$completion" ||
    fail "the completion does not fall back on $prefix/games/mazewalk"
  if [[ $prefix == "$root" ]]; then
    [[ $(PATH=/usr/bin:/bin complete_words mazewalk --sca | sort | tr '\n' ' ') == \
      "--scale --scaling " ]] ||
      fail "completing --sca off the PATH gave [$(PATH=/usr/bin:/bin complete_words mazewalk --sca)]"
  fi
  [[ $(complete_words "$mazewalk" --scaling "" | tr '\n' ' ') == "sharp nearest integer " ]] ||
    fail "completing --scaling gave [$(complete_words "$mazewalk" --scaling "" | tr '\n' ' ')]"
  [[ $(complete_words "$mazewalk" --threads "" | head -n 2 | tr '\n' ' ') == "auto 1 " ]] ||
    fail "completing --threads gave [$(complete_words "$mazewalk" --threads "" | tr '\n' ' ')]"
  touch shot.png shot.txt
  offered=$(complete_words "$mazewalk" --screenshot "" | tr '\n' ' ')
  [[ $offered == *"shot.png "* && $offered != *"shot.txt"* ]] ||
    fail "completing --screenshot gave [$offered], not the PNG files"
  rm shot.png shot.txt
}

# cmake --install, then the uninstall target: nothing of the program is left.
prefix=$out/prefix
cmake --install "$program_build" --prefix "$prefix" >install.log || fail "install failed: $(cat install.log)"
check_tree "$prefix"
cmake --build "$program_build" --target uninstall >uninstall.log ||
  fail "uninstall failed: $(cat uninstall.log)"
left=$(find "$prefix" -type f)
[[ -z $left ]] || fail "the uninstall left $left"

# A prefix with bytes outside ASCII, ending in the path of another install: the uninstall
# removes its own files as the manifest writes them, and none of the other's.
other=$out/other
accented="$out/dé$other"
cmake --install "$program_build" --prefix "$other" >install.log || fail "install failed: $(cat install.log)"
cmake --install "$program_build" --prefix "$accented" >install.log ||
  fail "install failed: $(cat install.log)"
others=$(cd "$other" && find . -type f | sort)
cmake --build "$program_build" --target uninstall >uninstall.log ||
  fail "uninstall failed: $(cat uninstall.log)"
left=$(find "$accented" -type f)
[[ -z $left ]] || fail "the uninstall from $accented left $left"
[[ $(cd "$other" && find . -type f | sort) == "$others" ]] ||
  fail "the uninstall from $accented removed files of $other: $(grep Removing uninstall.log | grep -v "$accented" | head -n 3)"
rm -rf "$other" "$out/dé"

if [[ $mode == fresh ]]; then
  command -v dpkg-shlibdeps >/dev/null || fail "dpkg-shlibdeps is not installed (scripts/ensure-packages test)"
  (cd "$program_build" && cpack -G DEB) >cpack.log 2>&1 || fail "cpack failed: $(tail -n 5 cpack.log)"
  package=("$program_build"/mazewalk_*.deb)
  [[ -f ${package[0]} ]] || fail "cpack made no .deb"
  depends=$(dpkg-deb -f "${package[0]}" Depends)
  for library in libc6 libstdc++6 libsdl2-2.0-0 libpng16-16 libgif7; do
    [[ $depends == *"$library "* || $depends == *"$library," || $depends == *"$library" ]] ||
      fail "the package does not depend on $library: $depends"
  done
  dpkg -x "${package[0]}" root
  check_tree root/usr /usr
  ! readelf -S root/usr/games/mazewalk | grep -Eq '\.(symtab|debug_info)' ||
    fail "the packaged binary is not stripped"

  # Debian's own checks, the pedantic and informational ones too, find nothing to say beyond
  # the overrides that the package gives with their reasons.
  if command -v lintian >/dev/null; then
    lintian --pedantic --display-info "${package[0]}" >lintian.txt 2>lintian.err ||
      fail "lintian failed: $(cat lintian.txt lintian.err)"
    [[ ! -s lintian.txt ]] || fail "lintian found: $(cat lintian.txt)"
  else
    echo "lintian is not installed (scripts/ensure-packages test): its checks are skipped"
  fi

  # The manual page and the changelog are dated by the commit, not the day they are made: made
  # again on other days, each is the same bytes as the package's.
  if command -v faketime >/dev/null; then
    remade_on() {  # DAY SCRIPT PACKAGED DEFINITION...: SCRIPT's file made on DAY is PACKAGED
      local day=$1 script=$2 packaged=$3
      shift 3
      faketime "$day" cmake "$@" -DGZIP="$(command -v gzip)" \
        -DSOURCE_DIR="$source_dir" -DOUTPUT="$out/remade.gz" -P "$source_dir/cmake/$script" ||
        fail "$script failed on $day"
      cmp -s remade.gz "root/$packaged" ||
        fail "$packaged made on $day differs from the package's: $(zcat remade.gz | head -n 5)"
    }
    for day in '2031-05-01 12:00:00' '2040-12-31 23:59:59'; do
      remade_on "$day" manual_page.cmake usr/share/man/man6/mazewalk.6.gz \
        -DSCDOC="$(command -v scdoc)" -DSOURCE="$source_dir/docs/mazewalk.6.scd"
      remade_on "$day" debian_changelog.cmake usr/share/doc/mazewalk/changelog.Debian.gz \
        -DPACKAGE=mazewalk -DVERSION="$(dpkg-deb -f "${package[0]}" Version)" \
        -DMAINTAINER="$(dpkg-deb -f "${package[0]}" Maintainer)"
    done
  else
    echo "faketime is not installed (scripts/ensure-packages test): the dates are not checked"
  fi
fi
echo "install checks passed"
