#!/usr/bin/env bash
# Builds the Debian package build-package/quillbeam_1.61-1_amd64.deb with dpkg-buildpackage from
# a copy of the tree (debian/ holds the recipe) and checks it: lintian without errors or
# warnings, the files it must hold, its desktop entry, AppStream metadata and manual pages
# valid, and the program unpacked into a throwaway root showing its login window under Xvfb,
# which gives the AppStream screenshot (build-package/screenshots/login.png).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/build-package"
"$root/scripts/install-deps.sh"

rm -rf "$out"
mkdir -p "$out/src"
# The tracked files as they are now (committed or not), without any build folder.
git -C "$root" ls-files -z --cached --others --exclude-standard |
  grep -zv -E '^build' | (cd "$root" && xargs -0 cp --parents -t "$out/src")
(cd "$out/src" && dpkg-buildpackage -b -us -uc --jobs=auto >"$out/build.log" 2>&1) || {
  tail -n 40 "$out/build.log"
  exit 1
}
deb="$out/quillbeam_1.61-1_amd64.deb"
[ -f "$deb" ] || { echo "no $deb" >&2; exit 1; }
lintian --fail-on error,warning "$deb"

listing=$(dpkg-deb -c "$deb" | awk '{print $6}')
for file in usr/bin/quillbeam usr/bin/quillbeam-post usr/share/applications/quillbeam.desktop \
  usr/share/icons/hicolor/{16x16,32x32,128x128}/apps/quillbeam.png \
  usr/share/icons/hicolor/scalable/apps/quillbeam.svg \
  usr/share/metainfo/org.quillbeam.Quillbeam.metainfo.xml \
  usr/share/man/man1/quillbeam.1.gz usr/share/man/man1/quillbeam-post.1.gz \
  usr/share/doc/quillbeam/copyright; do
  grep -qx "\./$file" <<<"$listing" || { echo "FAIL: the package lacks $file" >&2; exit 1; }
done

mkdir -p "$out/screenshots" "$out/root"
dpkg -x "$deb" "$out/root"
desktop-file-validate "$out/root/usr/share/applications/quillbeam.desktop"
# The screenshot's address is checked for its form only: it is where the picture below goes.
appstreamcli validate --no-net "$out/root/usr/share/metainfo/org.quillbeam.Quillbeam.metainfo.xml"
for page in "$out"/root/usr/share/man/man1/*.1.gz; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || { echo "FAIL: $page: $warnings" >&2; exit 1; }
done
[ "$("$out/root/usr/bin/quillbeam" --version)" = "Quillbeam 1.61" ] ||
  { echo "FAIL: the packaged program's --version" >&2; exit 1; }
"$root/scripts/screenshot.sh" "$out/root/usr/bin/quillbeam" "$out/screenshots/login.png"
echo "package: $deb"
