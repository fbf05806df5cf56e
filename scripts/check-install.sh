#!/usr/bin/env bash
# shellcheck disable=SC2016 # the single-quoted bash -c bodies are meant literally
# Installs the program into an empty scratch folder and builds the Debian package, then runs a pipe
# pass with a triple root from each place: from another working directory, through a symlink, as
# `wurzelix` on the PATH, and after the tree has moved. The exact stage must load from the installed
# lib/wurzelix: a copy of the program without it must fail, even with the stage on LD_LIBRARY_PATH
# and in the working directory. No run path anywhere. Then uninstalls and checks the folder.
set -euo pipefail
cd "$(dirname "$0")/.."
# The make runs below are its own, not part of a caller's: no jobserver, no flags passed down.
unset MAKEFLAGS MFLAGS MAKELEVEL
# The screens below are read as UTF-8 (the frame's █), whatever locale the caller has.
export LC_ALL=C.UTF-8
make=make
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "check-install: $*" >&2
  failures=$((failures + 1))
}

# (x - 1)^3: every pass loads the exact stage, and a multiple root is where its roots show.
triple_root=$'3\n1\n-3\n3\n-1\n'
triple_row='^█ +x0 [123] \(reell\) +1\.000000 +0\.000000 \* i +█$'

# expect_triple_root LABEL COMMAND...: one pipe pass, ended by the end of input at the question.
expect_triple_root() {
  local label=$1 out status=0
  shift
  out=$(printf '%s' "$triple_root" | env -u LD_LIBRARY_PATH "$@" 2>&1) || status=$?
  local rows
  rows=$(grep -cE "$triple_row" <<<"$out" || true)
  if [ "$status" -ne 0 ] || [ "$rows" -ne 3 ]; then
    fail "$label: status $status, $rows of 3 rows of the triple root 1"
    grep -E 'x0|Modul' <<<"$out" >&2 || true
  else
    echo "ok: $label"
  fi
}

# expect_files ROOT FILE...: ROOT holds exactly these files, nothing more.
expect_files() {
  local root=$1 have want
  shift
  have=$(cd "$root" && find . \( -type f -o -type l \) -printf '%P\n' | sort)
  want=$(printf '%s\n' "$@" | sort)
  if [ "$have" != "$want" ]; then
    fail "files under $root differ from what is expected:"
    diff <(echo "$want") <(echo "$have") >&2 || true
  fi
}

installed=(usr/bin/wurzelix usr/lib/wurzelix/libwurzelix-exact.so usr/share/man/man1/wurzelix.1.gz
  usr/share/doc/wurzelix/copyright usr/share/doc/wurzelix/changelog.gz)

# expect_modes ROOT: every folder under ROOT (ROOT too) 755, the program 755, every other file 644.
expect_modes() {
  local root=$1 wrong
  wrong=$(find "$root" \( -type d ! -perm 755 \) -o \( -type f -path '*/bin/*' ! -perm 755 \) \
    -o \( -type f ! -path '*/bin/*' ! -perm 644 \) -printf '%m %p\n')
  [ -z "$wrong" ] || fail "modes under $root: $wrong"
}

# as_other_user PROGRAM: the words that run PROGRAM as an ordinary user (nobody), from /.
other_user=""
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: runs as another user (the check does not run as root)"
elif ! id nobody >/dev/null 2>&1 || ! command -v setpriv >/dev/null; then
  echo "skipped: runs as another user (no user nobody or no setpriv here)"
else
  other_user=nobody
fi
as_other_user=(setpriv --reuid="$other_user" --regid="$(id -g "$other_user" 2>/dev/null || echo 65534)" --clear-groups
  bash -c 'cd / && exec "$1"' _)

## make install DESTDIR=... PREFIX=/usr, under the umasks 002 and 077
# Neither the build nor the install may leave a folder on the stage's way writable by the group
# (002, the umask of many users' sessions: the program would refuse its own stage) nor closed to
# other users (077). The scratch folder is opened to them; all below it is the install's.
chmod 755 "$scratch"
dest=$scratch/dest
mkdir "$dest"
chmod 755 "$dest"
(umask 002 && "$make" -s install DESTDIR="$dest" PREFIX=/usr >/dev/null)
expect_triple_root "build tree, built under umask 002" build/release/bin/wurzelix
expect_files "$dest" "${installed[@]}"
expect_modes "$dest/usr"
# Under 077 the program and the stage are linked again, in folders as 077 leaves them, and the
# install makes its DESTDIR itself.
dest077=$scratch/dest077
rm -f build/release/bin/wurzelix build/release/lib/wurzelix/libwurzelix-exact.so
chmod 700 build/release build/release/bin build/release/lib build/release/lib/wurzelix
(umask 077 && "$make" -s install DESTDIR="$dest077" PREFIX=/usr >/dev/null)
expect_files "$dest077" "${installed[@]}"
expect_modes "$dest077"
build_modes=$(stat -c '%a %n' build build/release build/release/bin build/release/lib build/release/lib/wurzelix \
  build/release/bin/wurzelix build/release/lib/wurzelix/libwurzelix-exact.so | grep -v '^755 ' || true)
[ -z "$build_modes" ] || fail "modes of the build tree after a build under umask 077: $build_modes"
expect_triple_root "build tree, built under umask 077" build/release/bin/wurzelix
if [ -n "$other_user" ]; then
  expect_triple_root "installed under umask 002, run by $other_user" "${as_other_user[@]}" "$dest/usr/bin/wurzelix"
  expect_triple_root "installed under umask 077, run by $other_user" "${as_other_user[@]}" "$dest077/usr/bin/wurzelix"
fi
rm -rf "$dest077"

## make install into a prefix that others may write: the program's folder alike, or not
# As a prefix of group staff is on older Debian systems: the prefix, bin and lib writable by their
# group (and setgid). The program may be changed by that group as well, so its stage is loaded.
shared=$scratch/group-writable
mkdir -p "$shared/bin" "$shared/lib"
chmod 2775 "$shared" "$shared/bin" "$shared/lib"
"$make" -s install PREFIX="$shared" >/dev/null
expect_triple_root "installed into a prefix, bin and lib its group may write" "$shared/bin/wurzelix"
# Only lib/wurzelix writable by its group: make install says so before it installs anything.
refused=$scratch/stage-folder-open
mkdir -p "$refused/lib/wurzelix"
chmod 775 "$refused/lib/wurzelix"
status=0
"$make" -s install PREFIX="$refused" >/dev/null 2>"$scratch/refused.err" || status=$?
if [ "$status" -eq 0 ] || [ -e "$refused/bin/wurzelix" ]; then
  fail "make install into a prefix whose lib/wurzelix its group may write: status $status, installed anyway"
elif ! grep -qF "$refused/lib/wurzelix: writable by its group" "$scratch/refused.err" ||
  ! grep -qF "chmod g-w '$refused/lib/wurzelix'" "$scratch/refused.err" ||
  ! grep -qF "PREFIX=" "$scratch/refused.err" || ! grep -qF "make deb" "$scratch/refused.err"; then
  fail "make install into a prefix whose lib/wurzelix its group may write says: $(cat "$scratch/refused.err")"
else
  echo "ok: make install refuses a prefix whose lib/wurzelix alone its group may write, and says how to mend it"
fi
# The program opens its stage by full path: nothing installed needs a run path, and none may read
# the working directory.
runpath=$(readelf -d "$dest/usr/bin/wurzelix" | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]/\2/p')
[ -z "$runpath" ] || fail "installed program has the run path '$runpath'"
./scripts/check-runpath.sh "$dest" >/dev/null || fail "a run path entry of the install reads the working directory"

program=$dest/usr/bin/wurzelix
expect_triple_root "installed, from its own folder" bash -c 'cd "$1" && ./wurzelix' _ "$dest/usr/bin"
expect_triple_root "installed, from another working directory" bash -c 'cd / && "$1"' _ "$program"
mkdir "$scratch/links"
ln -s "$program" "$scratch/links/wurzelix"
# The stage is found from the program's real file, not from the link.
expect_triple_root "installed, through a symlink" bash -c 'cd / && "$1"' _ "$scratch/links/wurzelix"
expect_triple_root "installed, as wurzelix on the PATH" \
  bash -c 'cd / && PATH="$1:$PATH" && wurzelix' _ "$dest/usr/bin"
expect_triple_root "installed, as a symlink on the PATH" \
  bash -c 'cd / && PATH="$1:$PATH" && wurzelix' _ "$scratch/links"

# Without its lib/wurzelix beside it the program cannot find the stage: the run above used that one.
# Not even with the stage on LD_LIBRARY_PATH or in the working directory.
mkdir -p "$scratch/alone/bin"
cp "$program" "$scratch/alone/bin/"
alone_stage=$(readlink -f "$scratch")/alone/lib/wurzelix/libwurzelix-exact.so
status=0
out=$(printf '%s' "$triple_root" | (cd "$dest/usr/lib/wurzelix" &&
  LD_LIBRARY_PATH="$dest/usr/lib/wurzelix" "$scratch/alone/bin/wurzelix" 2>"$scratch/alone.err")) ||
  status=$?
if [ "$status" -ne 5 ] || ! grep -q 'Unzulässiger Funktionsaufruf in Modul WURZELIX' <<<"$out"; then
  fail "a program without its stage ended with status $status, not 5 with its report"
fi
# Standard error: the report as the program's line, then the line naming the file.
if ! grep -qx 'wurzelix: Unzulässiger Funktionsaufruf in Modul WURZELIX an Adresse [0-9A-F]\{4\}:[0-9A-F]\{4\}' \
    <(sed -n 1p "$scratch/alone.err") ||
  [ "$(sed -n '2,$p' "$scratch/alone.err")" != "wurzelix: $alone_stage: No such file or directory" ]; then
  fail "a program without its stage says '$(cat "$scratch/alone.err")' on standard error"
fi

# The tree moves as a whole.
mv "$dest/usr" "$scratch/moved"
expect_triple_root "installed tree, moved" "$scratch/moved/bin/wurzelix"
mv "$scratch/moved" "$dest/usr"

## The manual page, installed compressed as the source page without name or time (gzip -9n)
page=$dest/usr/share/man/man1/wurzelix.1.gz
cmp -s <(gzip -dc "$page") man/wurzelix.1 || fail "the installed manual page is not man/wurzelix.1"
cmp -s "$page" <(gzip -9n -c man/wurzelix.1) || fail "the installed manual page is not gzip -9n"
warnings=$(gzip -dc "$page" | groff -man -ww -z -Tutf8 2>&1 || true)
[ -z "$warnings" ] || fail "the manual page has warnings: $warnings"
warnings=$(MANPAGER=cat MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null || true)
[ -z "$warnings" ] || fail "man -l warns: $warnings"
if command -v mandoc >/dev/null; then
  warnings=$(mandoc -T lint -W all man/wurzelix.1 2>&1 || true)
  [ -z "$warnings" ] || fail "mandoc -T lint: $warnings"
else
  echo "skipped: mandoc -T lint (no mandoc here)"
fi
# Wide enough that no paragraph breaks; blanks squeezed, since the text is justified.
text=$(MANPAGER=cat MANWIDTH=1000 man -l "$page" 2>/dev/null | tr -s ' ' || true)
for want in 'wurzelix - all roots' 'SYNOPSIS' 'OPTIONS' '--help' '--version' 'KEYS' 'NUMBER FORMS' \
  '&H' '&O' 'An empty entry' 'PIPES' 'EXIT STATUS' 'ENVIRONMENT' 'LC_CTYPE' 'FILES' \
  'lib/wurzelix/libwurzelix-exact.so' 'SEE ALSO' 'Überlauf' 'Unzulässiger Funktionsaufruf' \
  'Eingabe nach Dateiende' 'Ctrl+T' 'Ctrl+Z' 'kill -TSTP' '(reell)' '(imaginaer)' 'Ctrl+K' 'Ctrl+R' \
  'Ctrl+B' 'Ctrl+E' 'Ctrl+F' 'Ctrl+N' 'Ctrl+U' 'Ctrl+]' '1E+' '.E5' 'make install says so'; do
  grep -qF -- "$want" <<<"$text" || fail "man -l does not show '$want'"
done
if grep -qF '((' <<<"$text"; then fail "man -l shows doubled parentheses: $(grep -F '((' <<<"$text")"; fi

## make uninstall: exactly what was installed goes, other files stay
touch "$dest/usr/bin/other-program"
"$make" -s uninstall DESTDIR="$dest" PREFIX=/usr >/dev/null
expect_files "$dest" usr/bin/other-program
[ ! -e "$dest/usr/lib/wurzelix" ] || fail "uninstall leaves usr/lib/wurzelix"
[ ! -e "$dest/usr/share/doc/wurzelix" ] || fail "uninstall leaves usr/share/doc/wurzelix"

## make deb
rm -f build/release/wurzelix_*.deb
(umask 077 && "$make" -s deb >/dev/null)
deb=$(ls build/release/wurzelix_*_amd64.deb)
info=$(dpkg-deb --info "$deb")
echo "$info"
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = wurzelix ] || fail "package name is '$(field Package)'"
depends=$(field Depends)
# The run-time packages that own the libraries the stage loads, never their -dev packages.
stage=build/release/lib/wurzelix/libwurzelix-exact.so
for lib in libflint.so libflint-arb.so; do
  path=$(ldd "$stage" | awk -v lib="$lib" 'index($1, lib ".") == 1 { print $3 }')
  [ -n "$path" ] || { fail "the stage does not link $lib"; continue; }
  owner=$(dpkg -S "$(readlink -f "$path")" 2>/dev/null | head -n1 | cut -d: -f1) ||
    owner=$(dpkg -S "$path" | head -n1 | cut -d: -f1)
  grep -qE "(^|, )$owner( |,|$)" <<<"$depends" || fail "Depends lacks $owner (for $lib): $depends"
done
grep -q -- '-dev' <<<"$depends" && fail "Depends names a -dev package: $depends"
# What a distribution checks: lintian, with no tag of any level, pedantic ones included (-I shows the
# informational ones, hardening-no-bindnow among them), but those the package overrides with its
# reason. It is run as nobody where the check runs as root (lintian advises against root), on a copy
# nobody can read.
lintian_out=$scratch/lintian.out
status=0
if [ "$(id -u)" -eq 0 ] && command -v runuser >/dev/null; then
  public=$(mktemp -d)
  chmod 755 "$public"
  cp "$deb" "$public/"
  chmod 644 "$public/$(basename "$deb")"
  (cd / && HOME=$public runuser -u nobody -- lintian -I --pedantic --tag-display-limit 0 "$public/$(basename "$deb")") \
    >"$lintian_out" 2>&1 || status=$?
  rm -rf "$public"
else
  lintian -I --pedantic --tag-display-limit 0 "$deb" >"$lintian_out" 2>&1 || status=$?
fi
echo "lintian (status $status):"
sed 's/^/  /' "$lintian_out"
if grep -qE '^[EW]: ' "$lintian_out"; then
  fail "lintian reports errors or warnings"
elif grep -qE '^[IPX]: ' "$lintian_out"; then
  fail "lintian reports: $(grep -E '^[IPX]: ' "$lintian_out" | head -n 3)"
elif [ "$status" -ne 0 ]; then
  fail "lintian did not run (status $status)"
else
  echo "ok: lintian, no tag of any level but those overridden"
fi
[ "$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -cE '^\./(postinst|postrm)$' || true)" -eq 0 ] ||
  fail "the package has maintainer scripts"
grep -qx 'License: MIT' <(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/wurzelix/copyright) ||
  fail "the copyright file names no MIT licence"

contents=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | sort)
[ "$contents" = "$(printf '%s\n' "${installed[@]}" usr/share/lintian/overrides/wurzelix | sort)" ] ||
  fail "package contents differ: $contents"
# Built under umask 077: every folder of the package 755, the program 755, the other files 644.
modes=$(dpkg-deb --contents "$deb" | awk '($1 ~ /^d/ && $1 != "drwxr-xr-x") ||
  ($1 ~ /^-/ && $6 ~ /^\.\/usr\/bin\// && $1 != "-rwxr-xr-x") || ($1 ~ /^-/ && $6 !~ /^\.\/usr\/bin\// && $1 != "-rw-r--r--")')
[ -z "$modes" ] || fail "modes in the package: $modes"
unpacked=$scratch/unpacked
dpkg-deb -x "$deb" "$unpacked"
# Nothing built names the folders it was built in: the build's program and stage, the package and
# every file in it.
source_tree=$(pwd -P)
holding=$( (printf '%s\n' build/release/bin/wurzelix build/release/lib/wurzelix/libwurzelix-exact.so "$deb"
  find "$unpacked" -type f) | xargs grep -laF "$source_tree" || true)
[ -z "$holding" ] || fail "built files hold the path $source_tree: $holding"
./scripts/check-runpath.sh "$unpacked" >/dev/null || fail "a run path entry of the package reads the working directory"
expect_triple_root "package, unpacked" bash -c 'cd / && "$1"' _ "$unpacked/usr/bin/wurzelix"
ln -s "$unpacked/usr/bin/wurzelix" "$scratch/links/from-package"
expect_triple_root "package, through a symlink" bash -c 'cd / && "$1"' _ "$scratch/links/from-package"

## dpkg -i, where the machine allows it without being touched: as root, in a mount namespace of
# its own whose /usr, /var and /etc are overlays on scratch folders that vanish with it. The
# FLINT and Arb -dev packages are removed there first, so only the run-time libraries remain.
if [ "$(id -u)" -eq 0 ] && unshare -m true 2>/dev/null; then
  mkdir "$scratch/overlay"
  status=0
  read -r -d '' namespace <<'NAMESPACE' || true
set -euo pipefail
overlay=$1 deb=$2
# 77: this machine cannot stack the overlays (a container's own root may be one).
mount --make-rprivate / || exit 77
for dir in usr var etc; do
  mkdir -p "$overlay/$dir.upper" "$overlay/$dir.work"
  mount -t overlay overlay \
    -o "lowerdir=/$dir,upperdir=$overlay/$dir.upper,workdir=$overlay/$dir.work" "/$dir"
done
dev=$(dpkg-query -W -f '${Package} ${Status}\n' libflint-dev libflint-arb-dev 2>/dev/null |
  awk '/ installed$/ { print $1 }')
[ -z "$dev" ] || dpkg --purge --force-depends $dev >/dev/null
[ ! -e /usr/lib/x86_64-linux-gnu/libflint.so ] || { echo "libflint.so is still there"; exit 1; }
dpkg -i "$deb" >/dev/null
cd /
printf '3\n1\n-3\n3\n-1\n' | env -u LD_LIBRARY_PATH wurzelix
dpkg -r wurzelix >/dev/null
[ ! -e /usr/bin/wurzelix ] && [ ! -e /usr/lib/wurzelix ] || { echo "dpkg -r leaves files"; exit 1; }
NAMESPACE
  out=$(unshare -m bash -c "$namespace" _ "$scratch/overlay" "$(readlink -f "$deb")" 2>&1) ||
    status=$?
  rows=$(grep -cE "$triple_row" <<<"$out" || true)
  if [ "$status" -eq 77 ]; then
    echo "skipped: dpkg -i (no overlay mounts here)"
  elif [ "$status" -ne 0 ] || [ "$rows" -ne 3 ]; then
    fail "package installed with dpkg -i: status $status, $rows of 3 rows"
    grep -vE '^█' <<<"$out" >&2 || true
  else
    echo "ok: package installed with dpkg -i and removed, with the run-time libraries only"
  fi
else
  echo "skipped: dpkg -i (needs root and a mount namespace of its own)"
fi

if [ "$failures" -ne 0 ]; then
  echo "check-install: $failures failure(s)" >&2
  exit 1
fi
echo "check-install: all passed"
