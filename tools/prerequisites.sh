# Sourced by the set-up scripts: installs what a fresh Debian machine lacks, or names it.
# Each entry is "command-or-file:package".
need_packages() {
    local missing=()
    local entry
    for entry in "$@"; do
        local probe=${entry%%:*} package=${entry#*:}
        if [[ $probe == /* ]]; then
            [[ -e $probe ]] && continue
        else
            command -v "$probe" >/dev/null 2>&1 && continue
        fi
        missing+=("$package")
    done
    ((${#missing[@]} == 0)) && return 0
    if [[ $(id -u) -ne 0 ]]; then
        echo "missing packages; install them with: sudo apt-get install ${missing[*]}" >&2
        exit 1
    fi
    echo "installing ${missing[*]}" >&2
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq >/dev/null
    apt-get install -y -qq "${missing[@]}" >/dev/null
}

# LibDsk (libdsk4-dev) reads and writes the disk image containers (ImageDisk, TeleDisk and
# others) that image drives mount.
build_packages=(cmake:cmake g++:g++ ninja:ninja-build
                /usr/include/gtest/gtest.h:libgtest-dev /usr/include/libdsk.h:libdsk4-dev)
# The tools that make and judge the disk images of the FAT tests; dsktrans turns raw images into
# containers and back; getfattr and getfacl read back what a written container keeps of its
# file, and setpriv runs the programs as another user.
image_tool_packages=(/usr/sbin/mkfs.fat:dosfstools mcopy:mtools dsktrans:libdsk-utils
                     getfattr:attr getfacl:acl setpriv:util-linux)
# The tools that build and check the Debian package (tools/package).
package_packages=(dpkg-buildpackage:dpkg-dev dh:debhelper lintian:lintian)
# strace, which kills the programs at each of their writes to an image in the crash sweep.
crash_sweep_packages=(strace:strace)
# Everything that tools/check builds and runs with.
check_packages=("${build_packages[@]}" "${image_tool_packages[@]}" dosbox:dosbox valgrind:valgrind
                groff:groff-base /usr/sbin/sfdisk:fdisk "${crash_sweep_packages[@]}")
