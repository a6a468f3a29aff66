# Sourced by the scripts that build, after setting root: configures, builds and tests through
# the presets of CMakePresets.json. Each NAME builds in the source tree (build/ for release,
# build-NAME/ for the others); with MAZEWALK_BUILD_DIR set, its twin NAME-dir builds beside that
# directory instead (DIR, DIR-NAME), the preset reading the variable as an absolute path.
if [[ -n ${MAZEWALK_BUILD_DIR:-} ]]; then
  MAZEWALK_BUILD_DIR=$(realpath -m "$MAZEWALK_BUILD_DIR")
  export MAZEWALK_BUILD_DIR
fi
# CMake's own variable for how many jobs, else every processor; for the suites too.
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

preset() { echo "$1${MAZEWALK_BUILD_DIR:+-dir}"; }

# NAME: its build directory.
preset_dir() {
  local suffix=-$1
  [[ $1 == release ]] && suffix=
  echo "${MAZEWALK_BUILD_DIR:-$root/build}$suffix"
}

# NAME [OPTION...]: cmake --preset, cmake --build --preset and ctest --preset, from the top of
# the source tree, where the presets are.
preset_configure() { (cd "$root" && cmake --preset "$(preset "$1")" "${@:2}"); }
preset_build() { (cd "$root" && cmake --build --preset "$(preset "$1")" -j"$jobs" "${@:2}"); }
# One test more than the jobs: the window's end-to-end runs spend most of their time waiting
# on the X server and their keys.
preset_test() { (cd "$root" && ctest --preset "$(preset "$1")" -j"$((jobs + 1))" "${@:2}" </dev/null); }
