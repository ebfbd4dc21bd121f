#!/usr/bin/env bash
# The Debian packages, checked as a user and another project meet them. One step per call:
#   package_test.sh build        cpack into $WORK/debs, each package unpacked into $WORK/root
#   package_test.sh lintian      lintian on both packages (errors fail, warnings are shown)
#   package_test.sh validate     desktop-file-validate and appstreamcli on the unpacked files
#   package_test.sh contents     layout, versions, icons, no maintainer scripts
#   package_test.sh installed    the unpacked program started under X (see step_installed)
#   package_test.sh remove       dpkg installs and purges velmora in a private root: the
#                                user's table stays
#   package_test.sh cmake        a consumer project built with find_package against the library
#   package_test.sh pkgconfig    the same source built with pkg-config --cflags --libs
# Environment (set by CTest): BINARY_DIR, SOURCE_DIR, WORK, VERSION, CPACK, WINDOW_GEOMETRY,
# WM_CLOSE.
set -euo pipefail

: "${BINARY_DIR:?}" "${SOURCE_DIR:?}" "${WORK:?}" "${VERSION:?}"
root=$WORK/root
fail() { echo "FAIL: $*" >&2; exit 1; }

step_build() {
    rm -rf "$WORK"
    mkdir -p "$WORK/debs" "$root"
    "${CPACK:?}" --config "$BINARY_DIR/CPackConfig.cmake" -B "$WORK/debs" >"$WORK/cpack.log" 2>&1 ||
        { cat "$WORK/cpack.log"; fail "cpack"; }
    local debs=("$WORK"/debs/*.deb)
    [[ ${#debs[@]} -eq 2 ]] || fail "expected two packages, got: ${debs[*]##*/}"
    for deb in "${debs[@]}"; do dpkg-deb -x "$deb" "$root"; done
    ls "$WORK/debs"
}

deb_of() { echo "$WORK/debs/${1}_${VERSION}-"*"_$(dpkg --print-architecture).deb"; }

step_lintian() {
    # Run as root it notes that it should not be; that is all it says about that.
    lintian --fail-on error --display-level '>=warning' "$WORK"/debs/*.deb
}

step_validate() {
    desktop-file-validate "$root/usr/share/applications/velmora.desktop"
    appstreamcli validate --no-net --explain "$root/usr/share/metainfo/velmora.metainfo.xml"
}

step_contents() {
    local app dev
    app=$(deb_of velmora)
    dev=$(deb_of libvelmora-grid-dev)
    [[ -f $app && -f $dev ]] || fail "package files named after the version $VERSION are missing"
    # One version everywhere: the package, the AppStream release, the CMake package.
    [[ $(dpkg-deb -f "$app" Version) == "$VERSION"-* ]] || fail "velmora's version"
    grep -q "<release version=\"$VERSION\"" "$root/usr/share/metainfo/velmora.metainfo.xml" ||
        fail "the AppStream release is not $VERSION"
    grep -q "PACKAGE_VERSION \"$VERSION\"" \
        "$root"/usr/lib/*/cmake/velmora_grid/velmora_gridConfigVersion.cmake ||
        fail "the CMake package's version is not $VERSION"
    # Dependencies were computed from the executable's libraries.
    dpkg-deb -f "$app" Depends | grep -q 'libqt6widgets6' || fail "no computed dependencies"
    # The contacts' phone numbers: libphonenumber is linked dynamically, so the package needs it.
    dpkg-deb -f "$app" Depends | grep -q 'libphonenumber' || fail "no dependency on libphonenumber"
    # No maintainer scripts: installing and removing touch only the packages' own files, so the
    # user's table (under $HOME, never in the package) stays when the package goes.
    for deb in "$app" "$dev"; do
        local scripts
        scripts=$(dpkg-deb -I "$deb" | grep -Eo '\b(pre|post)(inst|rm)\b' || true)
        [[ -z $scripts ]] || fail "${deb##*/} has maintainer scripts: $scripts"
    done
    # The installed layout the program recognises, with the shipped table from the sources.
    [[ -x $root/usr/bin/velmora ]] || fail "usr/bin/velmora"
    for f in html/msms.htm html/spisok.htm; do
        cmp "$SOURCE_DIR/app/$f" "$root/usr/share/velmora/$f"
    done
    cmp "$SOURCE_DIR/app/dat.fdf" "$root/usr/share/velmora/shipped/dat.fdf"
    # The page scripts, which the platform installs, where the program looks for them.
    local script
    for script in "$SOURCE_DIR"/platform/web/scripts/*.js; do
        cmp "$script" "$root/usr/share/velmora/js/${script##*/}"
    done
    # Installed with the prefix ~/.local, share/velmora/dat.fdf is the user's table.
    [[ ! -e $root/usr/share/velmora/dat.fdf ]] || fail "the package ships share/velmora/dat.fdf"
    # The desktop entry's icon in every size, each PNG as large as its folder says.
    grep -qx 'Icon=velmora' "$root/usr/share/applications/velmora.desktop" || fail "Icon="
    [[ -f $root/usr/share/icons/hicolor/scalable/apps/velmora.svg ]] || fail "scalable icon"
    local count=0
    for png in "$root"/usr/share/icons/hicolor/*x*/apps/velmora.png; do
        local dir size
        dir=${png%/apps/velmora.png}
        size=${dir##*/}
        file -b "$png" | grep -q "PNG image data, ${size/x/ x }," || fail "$png is not $size"
        count=$((count + 1))
    done
    ((count >= 4)) || fail "only $count PNG icon sizes"
}

# Starts the unpacked program and waits for its window: sets pid and window.
start_program() {
    local log=$1
    "$root/usr/bin/velmora" >>"$log" 2>&1 &
    pid=$!
    window=""
    for _ in $(seq 1 600); do
        window=$(xdotool search --onlyvisible --pid "$pid" --class '^Velmora$' 2>/dev/null | head -n 1 || true)
        [[ -n $window ]] && break
        kill -0 "$pid" 2>/dev/null || { cat "$log" >&2; fail "the program ended before its window showed"; }
        sleep 0.1
    done
    [[ -n $window ]] || { kill "$pid"; fail "no window within 60 s"; }
}

# Closes the window as a window manager would and waits for the program to end.
close_program() {
    local pid=$1 window=$2
    "${WM_CLOSE:?}" "$window"
    for _ in $(seq 1 300); do
        kill -0 "$pid" 2>/dev/null || { wait "$pid" || fail "the program ended with status $?"; return; }
        sleep 0.1
    done
    kill "$pid"
    fail "the program did not end within 30 s of the close request"
}

snapshot() { (cd "$root" && find . -printf '%p %y %m %s %T@\n' | LC_ALL=C sort && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum); }

# The installed program, really started from the unpacked package with a fresh HOME: the table
# appears in the user's data folder as a copy of the shipped one, a row added on the settings
# page is in that file after the window closes, a second start reads it back, and the unpacked
# package is left as it was.
step_installed() {
    if [[ -z ${DISPLAY:-} ]]; then
        exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" installed
    fi
    tmp=$(mktemp -d "${TMPDIR:-/tmp}/velmora-installed.XXXXXX")
    trap 'rm -rf "$tmp"' EXIT
    # A home folder whose name needs more than ASCII and holds a blank, as the table's path
    # goes from the environment through Qt's file names to the grid's file functions.
    export HOME="$tmp/дом пользователя" XDG_RUNTIME_DIR=$tmp/run
    unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME XDG_STATE_HOME QT_QPA_PLATFORM
    mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    local table=$HOME/.local/share/velmora/dat.fdf shipped=$root/usr/share/velmora/shipped/dat.fdf
    local log=$tmp/program.log

    snapshot >"$tmp/before"
    declare -A at
    while read -r name x y; do at[$name]="$x $y"; done < <("${WINDOW_GEOMETRY:?}" 2>/dev/null)
    [[ -n ${at[Button11]:-} ]] || fail "window_geometry gave no positions"
    rm -rf "$HOME/.local/share/Velmora" "$HOME/.cache"  # what the geometry run left

    start_program "$log"
    [[ -f $table ]] || fail "no table in the user's data folder ($table)"
    cmp "$shipped" "$table" || fail "the user's table is not a copy of the shipped one"
    # The window class the desktop entry names.
    local wm_class
    wm_class=$(xprop -id "$window" WM_CLASS)
    grep -q "StartupWMClass=$(sed -E 's/.*, "(.*)"$/\1/' <<<"$wm_class")\$" \
        "$root/usr/share/applications/velmora.desktop" || fail "StartupWMClass does not match $wm_class"
    # The window icon is the program's own, in the sizes it ships.
    # Read whole before it is searched: grep -q leaves at the first match, and xprop, still
    # writing its 50 kB, would die of SIGPIPE and fail the pipeline.
    local icons
    icons=$(xprop -id "$window" _NET_WM_ICON) || fail "xprop could not read the window icon"
    [[ $icons == *"Icon (48 x 48)"* ]] || fail "no 48 x 48 window icon"

    click() { xdotool mousemove --window "$window" ${at[$1]} click 1; sleep 0.3; }
    click settings_tab
    click NameEd
    # ASCII only: xdotool drops the first character it has to remap a key for; the encoding of
    # typed names into the table is the window tests' business.
    xdotool type --delay 30 'Proba 1'
    click LinkEd
    xdotool type --delay 30 'http://127.0.0.1:9/sms'
    click Button11
    close_program "$pid" "$window"
    printf 'Proba 1|http://127.0.0.1:9/sms|\r\n' >"$tmp/row"
    { cat "$shipped"; cat "$tmp/row"; } >"$tmp/expected"
    cmp "$tmp/expected" "$table" || { od -c "$table" | tail -5; fail "the added row is not in $table"; }

    # The second start reads the user's table: closing again writes the same table back, and
    # the seeding copy does not replace it.
    start_program "$log"
    cmp "$tmp/expected" "$table" || fail "the second start replaced the user's table"
    close_program "$pid" "$window"
    cmp "$tmp/expected" "$table" || fail "the second start did not read the user's table back"

    snapshot >"$tmp/after"
    diff "$tmp/before" "$tmp/after" || fail "the unpacked package changed"
    [[ ! -e $root/usr/bin/dat.fdf ]] || fail "a table beside the installed program"
}

# dpkg itself, in a root and package database of the test's own (nothing of the machine's is
# touched): installing puts the program in place, purging takes all of it away again and leaves
# a user's table in that root as it was.
step_remove() {
    local r=$WORK/dpkg-root table
    rm -rf "$r"
    mkdir -p "$r/var/lib/dpkg/info" "$r/var/lib/dpkg/updates"
    touch "$r/var/lib/dpkg/status" "$r/var/lib/dpkg/available"
    table="$r/home/user/.local/share/velmora/dat.fdf"
    mkdir -p "${table%/*}"
    printf 'Mine|http://127.0.0.1:9/|\r\n' >"$table"
    cp "$table" "$WORK/user-table"
    local dpkg=(dpkg --root="$r" --force-depends --force-not-root --log=/dev/null)
    "${dpkg[@]}" -i "$(deb_of velmora)" >"$WORK/dpkg.log" 2>&1 || { cat "$WORK/dpkg.log"; fail "dpkg -i"; }
    [[ -x $r/usr/bin/velmora && -f $r/usr/share/velmora/html/msms.htm ]] || fail "not installed"
    "${dpkg[@]}" -P velmora >>"$WORK/dpkg.log" 2>&1 || { cat "$WORK/dpkg.log"; fail "dpkg -P"; }
    [[ ! -e $r/usr ]] || { find "$r/usr"; fail "files left after the purge"; }
    cmp "$WORK/user-table" "$table" || fail "the purge touched the user's table"
}

consumer_input() {
    printf 'Name|Address|\r\nTele2|http://t2|\r\nBeeline|http://b|\r\nMTS|http://m|\r\n' >"$1"
}
consumer_expected='Name|Address|
Beeline|http://b|
MTS|http://m|
Tele2|http://t2|'

step_cmake() {
    local build=$WORK/consumer-cmake
    rm -rf "$build"
    cmake -S "$SOURCE_DIR/tests/package/consumer" -B "$build" -G Ninja \
        -DCMAKE_PREFIX_PATH="$root/usr" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >"$build.log" 2>&1 ||
        { cat "$build.log"; fail "configure"; }
    grep -q "velmora_grid_DIR:PATH=$root/usr/lib/" "$build/CMakeCache.txt" ||
        fail "found velmora_grid elsewhere than in the unpacked package"
    cmake --build "$build" >>"$build.log" 2>&1 || { cat "$build.log"; fail "build"; }
    consumer_input "$WORK/table.fdf"
    [[ $("$build/consumer" "$WORK/table.fdf") == "$consumer_expected" ]] || fail "consumer output"
}

step_pkgconfig() {
    local out=$WORK/consumer-pkgconfig flags
    # The .pc file names the installed prefix /usr; the sysroot puts the unpacked root in front.
    flags=$(PKG_CONFIG_SYSROOT_DIR="$root" PKG_CONFIG_LIBDIR="$(echo "$root"/usr/lib/*/pkgconfig):$(pkg-config --variable pc_path pkg-config)" \
        pkg-config --cflags --libs velmora_grid)
    [[ $flags == *"-I$root/usr/include/velmora"* ]] || fail "pkg-config flags: $flags"
    # shellcheck disable=SC2086
    g++ -std=c++20 -o "$out" "$SOURCE_DIR/tests/package/consumer/consumer.cpp" $flags
    consumer_input "$WORK/table.fdf"
    [[ $("$out" "$WORK/table.fdf") == "$consumer_expected" ]] || fail "consumer output"
}

case ${1:-} in
    build | lintian | validate | contents | installed | remove | cmake | pkgconfig) "step_$1" ;;
    *) echo "usage: $0 build|lintian|validate|contents|installed|remove|cmake|pkgconfig" >&2; exit 2 ;;
esac
