#!/usr/bin/env bash
# Extracts every text of the code (the keywords Tr and TrNoop) into po/vesk.pot and merges it
# into the catalogs: new texts arrive untranslated, for the translator to fill in; the catalog
# check (ctest -R catalog_check) then says what is missing.
# Usage: scripts/update-po.sh
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
source scripts/catalog-sources.sh
xgettext --language=C++ --from-code=UTF-8 --keyword= --keyword=Tr --keyword=TrNoop \
  --add-comments=TRANSLATORS: --no-location --sort-output --package-name=vesk \
  -o po/vesk.pot $(catalog_sources)
for po in po/*.po; do
  msgmerge --quiet --update --backup=none --no-fuzzy-matching --sort-output "$po" po/vesk.pot
done
