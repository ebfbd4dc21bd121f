#!/usr/bin/env bash
# Installs the Debian packages that building, testing, fuzzing and benchmarking Velmora need,
# and the ru_RU.UTF-8 locale the sort benchmarks compare against. Does nothing (and touches no
# package list) when everything is already there, so `make` can call it on every run.
set -euo pipefail

packages=(
    # Toolchain
    build-essential g++ cmake ninja-build pkg-config git
    # clang with its libFuzzer and sanitizer runtimes, for the fuzz targets
    clang libclang-rt-14-dev
    # The grid library, its tests and benchmarks
    libicu-dev libgtest-dev libgmock-dev googletest libbenchmark-dev
    # Phone numbers of the contact book: libphonenumber, and protobuf, which its generated
    # classes call from our code (abseil's headers come with libphonenumber-dev)
    libphonenumber-dev libprotobuf-dev
    # The program: Qt Widgets, WebEngine (and WebChannel, through which the page script reports
    # what the user types), Linguist tools and Qt's own Russian translations
    qt6-base-dev libqt6opengl6-dev qt6-webengine-dev qt6-webchannel-dev libqt6webenginecore6-bin
    qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools qt6-translations-l10n libgl-dev libxkbcommon-dev
    # The web view's spell-checker: Hunspell's Russian and English dictionaries, and Qt's
    # qwebengine_convert_dict that turns them into the engine's .bdic files at build time
    hunspell-ru hunspell-en-us qt6-webengine-dev-tools
    # Window tests without a desktop: a virtual X server, software GL, fonts
    xvfb xauth xfonts-base libgl1-mesa-dri fontconfig fonts-dejavu-core
    # The locales tool (ru_RU.UTF-8 is made below), GNU sort for the benchmarks, the formatter
    locales coreutils clang-format
    # The icon's PNG sizes, rendered from its SVG at build time
    librsvg2-bin
    # The Debian packages (CPack's DEB generator, its dependency computation) and their checks:
    # lintian, the desktop entry and AppStream validators, and the installed program driven
    # from outside under Xvfb (xdotool, xprop; libx11-dev for the test's close request)
    dpkg-dev fakeroot file lintian desktop-file-utils appstream xdotool x11-utils libx11-dev
)
locale_wanted="ru_RU.UTF-8"

as_root() {
    if [[ $(id -u) -eq 0 ]]; then
        "$@"
    elif command -v sudo >/dev/null; then
        sudo "$@"
    else
        echo "install-deps: need root or sudo to run: $*" >&2
        exit 1
    fi
}

missing_packages() {
    # dpkg-query prints nothing for a package it has never heard of, so compare name by name.
    local -A state=()
    local name status
    while read -r name status; do
        state[${name%%:*}]=$status
    done < <(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${packages[@]}" 2>/dev/null || true)
    for name in "${packages[@]}"; do
        [[ ${state[$name]:-} == installed ]] || echo "$name"
    done
}

has_locale() {
    # `locale -a` spells it ru_RU.utf8.
    locale -a 2>/dev/null | grep -qiE '^ru_RU\.utf-?8$'
}

mapfile -t missing < <(missing_packages)
if ((${#missing[@]} > 0)); then
    echo "install-deps: installing ${missing[*]}"
    # Recommends are left out: none of them is needed (checked against a fresh machine's set).
    apt_get=(env DEBIAN_FRONTEND=noninteractive apt-get -q -o DPkg::Lock::Timeout=600 -o Dpkg::Use-Pty=0)
    as_root "${apt_get[@]}" update </dev/null
    as_root "${apt_get[@]}" install -y --no-install-recommends "${missing[@]}" </dev/null
    mapfile -t still_missing < <(missing_packages)
    if ((${#still_missing[@]} > 0)); then
        echo "install-deps: still missing after install: ${still_missing[*]}" >&2
        exit 1
    fi
fi

if ! has_locale; then
    echo "install-deps: generating the $locale_wanted locale"
    if grep -qE "^[#[:space:]]*${locale_wanted//./\\.} UTF-8" /etc/locale.gen 2>/dev/null; then
        as_root sed -i -E "s/^[#[:space:]]*(${locale_wanted//./\\.} UTF-8)/\\1/" /etc/locale.gen
    else
        echo "$locale_wanted UTF-8" | as_root tee -a /etc/locale.gen >/dev/null
    fi
    as_root locale-gen
    if ! has_locale; then
        echo "install-deps: the $locale_wanted locale is still not available" >&2
        exit 1
    fi
fi
