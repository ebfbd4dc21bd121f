#!/usr/bin/env bash
# The arrows between the libraries, checked on every include of their sources (SOURCE_DIR: the
# repository). An include that breaks one is printed as file:line: include [rule]:
#   grid/      its own headers, the C++ and C/POSIX standard headers and ICU (<unicode/...>)
#   contacts/  no Qt, nothing of platform/ or app/
#   platform/  nothing of app/
#   common/    the standard headers alone, since every library of the program includes it
# Also: no code of app/ or platform/ but platform/boxes/messagebox.cpp makes a QMessageBox, and
# none but platform/web/pagescript.cpp runs a script in a page (RunInPage guards the answers).
set -uo pipefail
cd "${SOURCE_DIR:?}" || exit 2

broken=0

# check <folder> <rule> <test>: runs the function <test> on the target of every include of the
# C++ files under folder ("grid/text.h" or <vector>, with its quotes or brackets); a target it
# refuses breaks rule.
check() {
    local folder=$1 rule=$2 test=$3 file line target
    while IFS=: read -r file line target; do
        target=${target#*include}
        target=${target//[[:space:]]/}
        if ! "$test" "$target"; then
            echo "$file:$line: $target [$rule]"
            broken=1
        fi
    done < <(grep -rnE --include='*.h' --include='*.cpp' \
                 '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "$folder")
}

grid_include() {
    local target=$1
    [[ $target =~ ^\"grid/ ]] && return 0
    # The standard headers have no folder (sys/ for POSIX); ICU's are in unicode/.
    [[ $target =~ ^\<(unicode/|sys/)?[a-z0-9_]+(\.h)?\>$ ]]
}
no_qt_platform_app() {
    [[ ! $1 =~ ^\<Q && ! $1 =~ ^\"(platform|app)/ ]]
}
standard_only() {
    [[ $1 =~ ^\<[a-z0-9_]+(\.h)?\>$ ]]
}
no_app() {
    [[ ! $1 =~ ^\"app/ ]]
}

check grid "grid includes only grid/, the standard library and ICU" grid_include
check contacts "contacts includes no Qt, nothing of platform/ or app/" no_qt_platform_app
check platform "platform includes nothing of app/" no_app
check common "common includes only the standard library" standard_only

# Every box is a MessageBoxSpec shown by platform/boxes/messagebox.cpp: no QMessageBox of one's own.
own_boxes=$(grep -rnE --include='*.h' --include='*.cpp' \
                'QMessageBox::(information|warning|critical|question|about)\(|new QMessageBox\b|\bQMessageBox [a-z_]+[({;]' \
                app platform | grep -v '^platform/boxes/messagebox\.cpp:')
if [[ -n $own_boxes ]]; then
    sed 's/$/ [only platform\/boxes\/messagebox.cpp makes a QMessageBox]/' <<<"$own_boxes"
    broken=1
fi

# A page answers its pending scripts as it is destroyed: only RunInPage's answers are guarded.
own_scripts=$(grep -rnE --include='*.h' --include='*.cpp' '\brunJavaScript\(' app platform |
                  grep -v '^platform/web/pagescript\.cpp:')
if [[ -n $own_scripts ]]; then
    sed 's/$/ [only platform\/web\/pagescript.cpp runs a script in a page: RunInPage]/' <<<"$own_scripts"
    broken=1
fi

if [[ $broken == 0 ]]; then echo "layering: every include follows the arrows"; fi
exit $broken
