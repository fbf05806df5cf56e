#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, when they are missing.
set -euo pipefail
want=()
need() { # need PACKAGE FILE: the package is wanted when FILE is absent
  [ -e "$2" ] || want+=("$1")
}
command -v cmake >/dev/null || want+=(cmake)
command -v g++ >/dev/null || want+=(g++)
command -v make >/dev/null || want+=(make)
need libvterm-dev /usr/include/vterm.h
need libgtest-dev /usr/include/gtest/gtest.h
need pkg-config /usr/bin/pkg-config
# The exact stage of the root finder: FLINT and Arb.
need libflint-dev /usr/include/flint/fmpz_poly.h
need libflint-arb-dev /usr/include/arb_fmpz_poly.h
# The locale sources the tests make an ISO 8859-1 locale from (localedef).
need locales /usr/share/i18n/locales/de_DE
for extra in "$@"; do
  case "$extra" in
    bench)
      need libbenchmark-dev /usr/include/benchmark/benchmark.h
      need libgsl-dev /usr/include/gsl/gsl_poly.h
      need libeigen3-dev /usr/include/eigen3/Eigen/Core
      # The certified peer of the exact stage.
      need libpari-dev /usr/include/x86_64-linux-gnu/pari/pari.h
      # The other certified peer, and numpy's roots in Debian's own Python.
      need libmps-dev /usr/include/mps/mps.h
      need python3-numpy /usr/lib/python3/dist-packages/numpy/__init__.py
      command -v valgrind >/dev/null || want+=(valgrind) ;;
    fuzz)
      command -v clang++ >/dev/null || want+=(clang)
      need libclang-rt-14-dev /usr/lib/llvm-14/lib/clang/14.0.6/lib/linux/libclang_rt.fuzzer-x86_64.a ;;
    deb) # CPack's package: dpkg-shlibdeps names the run-time packages, file finds what it reads
      command -v dpkg-shlibdeps >/dev/null || want+=(dpkg-dev)
      command -v file >/dev/null || want+=(file) ;;
    man) # man shows the page; mandoc's lint checks it
      command -v man >/dev/null || want+=(man-db)
      command -v mandoc >/dev/null || want+=(mandoc) ;;
    lintian) # the check of the package as a distribution checks it
      command -v lintian >/dev/null || want+=(lintian) ;;
    valgrind)
      command -v valgrind >/dev/null || want+=(valgrind) ;;
  esac
done
[ ${#want[@]} -eq 0 ] && exit 0
echo "Installing missing Debian packages: ${want[*]}"
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${want[@]}"
