# shellcheck shell=sh
# Shared by scripts/run and scripts/test: makes sure the Debian packages the build needs are
# installed, installing them when running as root. Sourced, so the lists below are read by
# the scripts that source it.
BUILD_PACKAGES="cmake ninja-build g++ qt6-base-dev libgtest-dev libcli11-dev scdoc desktop-file-utils appstream"
# scripts/test-package: cpack's dependency computation (dpkg-shlibdeps, file) and lintian.
# shellcheck disable=SC2034
PACKAGE_TEST_PACKAGES="dpkg-dev file lintian"
# scripts/test, as root: the shells whose completions are tested (without them those tests skip).
# shellcheck disable=SC2034
COMPLETION_TEST_PACKAGES="bash-completion zsh fish"
# scripts/check-format, scripts/check-shell and scripts/check-tidy: the gates beside the tests.
# shellcheck disable=SC2034
GATE_PACKAGES="clang-format clang-tidy shellcheck"

ensure_packages() {
    missing=""
    for package in $BUILD_PACKAGES "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
            missing="$missing $package"
        fi
    done
    [ -z "$missing" ] && return 0
    if [ "$(id -u)" -eq 0 ]; then
        echo "Installing:$missing"
        apt-get update -qq
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing
    else
        echo "Missing packages:$missing" >&2
        echo "Install them with: sudo apt-get install$missing" >&2
        exit 1
    fi
}

configure_and_build() {
    build_dir="$1"
    shift
    cmake -S . -B "$build_dir" -G Ninja "$@"
    cmake --build "$build_dir"
}
