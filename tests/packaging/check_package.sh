#!/usr/bin/env bash
# Checks a built nimbra .deb the way a user and Debian's tools would meet it: the programs run from
# the unpacked files, everything a desktop and man expect is there, the metadata validates, lintian
# finds no errors, and nothing widens who may open a serial port.
# usage: tests/packaging/check_package.sh PACKAGE.deb
set -euo pipefail

package=${1:?usage: check_package.sh PACKAGE.deb}
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT

fail() {
    echo "package check: $*" >&2
    exit 1
}

dpkg-deb -x "$package" "$unpacked/root"
dpkg-deb -e "$package" "$unpacked/control"
root=$unpacked/root
version=$(dpkg-deb -f "$package" Version)

# Both programs answer --help and --version without a display.
"$root/usr/bin/nimbra-cli" --help >/dev/null || fail "nimbra-cli --help failed"
QT_QPA_PLATFORM=offscreen "$root/usr/bin/nimbra" --help >/dev/null || fail "nimbra --help failed"
for program in nimbra nimbra-cli; do
    answer=$(QT_QPA_PLATFORM=offscreen "$root/usr/bin/$program" --version) || fail "$program --version failed"
    [ "$answer" = "$program $version" ] || fail "$program --version says '$answer', the package is $version"
done

app_id=io.github.nimbra.Nimbra
expected=(
    usr/share/applications/$app_id.desktop
    usr/share/metainfo/$app_id.metainfo.xml
    usr/share/man/man1/nimbra.1.gz
    usr/share/man/man1/nimbra-cli.1.gz
    usr/share/doc/nimbra/copyright
    usr/share/doc/nimbra/changelog.gz
    usr/share/bash-completion/completions/nimbra-cli
    usr/share/bash-completion/completions/nimbra
)
for size in 16 24 32 48 64 128 256; do
    expected+=("usr/share/icons/hicolor/${size}x${size}/apps/nimbra.png")
done
for file in "${expected[@]}"; do
    [ -s "$root/$file" ] || fail "$file is missing or empty"
done

# Access to serial ports stays the system's choice: no udev rule, no configuration, no scripts that
# could add users to groups or change device modes.
unexpected=$(cd "$root" && find . -path ./usr/bin -prune -o -path ./usr/share -prune -o ! -type d -print)
[ -z "$unexpected" ] || fail "files outside /usr/bin and /usr/share: $unexpected"
for script in preinst postinst prerm postrm config; do
    [ ! -e "$unpacked/control/$script" ] || fail "the package has a $script script"
done

# A new version needs its own changelog entry and AppStream release.
changelog_version=$(zcat "$root/usr/share/doc/nimbra/changelog.gz" | sed -n '1s/^nimbra (\([^)]*\)).*/\1/p')
[ "$changelog_version" = "$version" ] || fail "the changelog's latest entry is '$changelog_version', not $version"
grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/$app_id.metainfo.xml" ||
    fail "the AppStream metadata has no release $version"

desktop-file-validate "$root/usr/share/applications/$app_id.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$root/usr/share/metainfo/$app_id.metainfo.xml" || fail "appstreamcli validate"

# Warnings and infos are shown for the reader; only errors fail the check.
lintian --fail-on error "$package" || fail "lintian found errors"
echo "package check: $(basename "$package") is fine"
