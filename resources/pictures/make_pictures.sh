#!/bin/sh
# Redraws the PNG pictures of this folder from make_pictures.cpp.
# Needs Qt 6 (qt6-base-dev), g++ and the IPA Gothic font (fonts-ipafont-gothic).
# The build does not run this: the PNGs are kept in the repository.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
font=/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
g++ -std=c++20 -O1 -fPIC -o "$tmp/make_pictures" "$here/make_pictures.cpp" \
    $(pkg-config --cflags --libs Qt6Gui)
QT_QPA_PLATFORM=offscreen "$tmp/make_pictures" "$font" "$here"
