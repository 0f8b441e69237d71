#!/bin/sh
# Folders include only folders below them. Lowest first:
#   platform, store -> engine -> finishing -> certificates -> generation ->
#   models -> cli;  ui/widgets -> ui/dialogs -> ui/viewer -> ui/main on top
#   of all of the core.
# Usage: tests/layering.sh SOURCE_DIR
cd "$1" || exit 2
core="platform store engine finishing certificates generation models"
status=0
check() {
    folder=$1
    shift
    [ -d "$folder" ] || return 0
    for file in $(find "$folder" -maxdepth 1 \( -name '*.h' -o -name '*.cpp' \)); do
        for dependency in $(sed -n 's|^#include "\(.*\)/[^/]*"$|\1|p' "$file" | sort -u); do
            case " $* " in
            *" $dependency "*) ;;
            *)
                echo "$file includes $dependency/, which is not below $folder/"
                status=1
                ;;
            esac
        done
    done
}
check platform platform
check store store platform
check engine engine store platform
check finishing finishing engine store platform
check certificates certificates store platform
check generation generation finishing engine certificates store platform
check models models generation finishing engine certificates store platform
check cli cli $core
check ui/widgets ui/widgets $core
check ui/dialogs ui/dialogs ui/widgets $core
check ui/viewer ui/viewer ui/dialogs ui/widgets $core
check ui/main ui/main ui/viewer ui/dialogs ui/widgets $core
exit $status
