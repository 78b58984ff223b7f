#!/usr/bin/env bash
# Extracts every text of the code (the keywords Tr, TrNoop, and AppText in the window) and merges them into the
# catalogs: new texts arrive untranslated, for the translator to fill in, and texts the code no
# longer has are dropped; the catalog check (ctest -R catalog_check) then says what is missing.
# Usage: scripts/update-po.sh
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
source scripts/catalog-sources.sh
pot=$(mktemp --suffix=.pot)
trap 'rm -f "$pot"' EXIT
xgettext --language=C++ --from-code=UTF-8 --keyword= --keyword=Tr --keyword=TrNoop --keyword=AppText --keyword=AppTextUtf8 \
  --add-comments=TRANSLATORS: --no-location --sort-output --package-name=vesk \
  -o "$pot" $(catalog_sources)
for po in po/*.po; do
  msgmerge --quiet --no-fuzzy-matching --sort-output -o "$po.new" "$po" "$pot"
  msgattrib --no-obsolete -o "$po" "$po.new"
  rm -f "$po.new"
done
