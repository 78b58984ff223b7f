#!/usr/bin/env bash
# The catalog check: every text the code marks (Tr, TrNoop) has its Japanese in po/ja.po; every
# entry there is translated and not fuzzy, and its key is English; and no Japanese is written
# into the code outside the catalogs (the tests and the Japanese dialog resources aside). The
# one Japanese literal allowed is the language's own name, "日本語", which both languages show.
set -uo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
cd "$here"
source scripts/catalog-sources.sh
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
status=0
export LC_ALL=C.UTF-8

xgettext --language=C++ --from-code=UTF-8 --keyword= --keyword=Tr --keyword=TrNoop --keyword=AppText --keyword=AppTextUtf8 \
  --no-location -o "$tmp/vesk.pot" $(catalog_sources) || exit 1
if ! msgcmp po/ja.po "$tmp/vesk.pot" 2>/dev/null; then
  echo "texts of the code without their Japanese in po/ja.po (run scripts/update-po.sh):"
  msgmerge --quiet --no-fuzzy-matching -o "$tmp/merged.po" po/ja.po "$tmp/vesk.pot"
  msgattrib --untranslated --no-obsolete "$tmp/merged.po" | grep '^msgid' | grep -v '^msgid ""'
  status=1
fi

msgfmt --check --statistics -o /dev/null po/ja.po 2>"$tmp/stats" || status=1
if grep -Eq "untranslated|fuzzy" "$tmp/stats"; then
  echo "po/ja.po has entries without a finished translation:"
  cat "$tmp/stats"
  msgattrib --untranslated --only-fuzzy po/ja.po 2>/dev/null
  msgattrib --untranslated po/ja.po 2>/dev/null | grep -A1 '^msgid' | grep -v '^msgid ""'
  status=1
fi

japanese='[\x{3000}-\x{30ff}\x{3400}-\x{9fff}\x{ff00}-\x{ffef}]'
if msgexec -i po/ja.po sh -c 'cat >/dev/null; echo "$MSGEXEC_MSGID"' 2>/dev/null |
    grep -P "$japanese" >"$tmp/keys"; then
  echo "catalog keys that are not English:"
  cat "$tmp/keys"
  status=1
fi

# Comments may name Japanese things (fonts, say); what counts is code.
if catalog_sources | xargs perl -CSD -ne 's{(?<![:"])//.*}{}; print "$ARGV:$.: $_" if /'"$japanese"'/ && !/"日本語"/; close ARGV if eof' >"$tmp/literals" &&
    [ -s "$tmp/literals" ]; then
  echo "Japanese in the code outside the catalogs (write the English through Tr and put the"
  echo "Japanese into po/ja.po):"
  cat "$tmp/literals"
  status=1
fi

[ "$status" -eq 0 ] && echo "catalog check: $(cat "$tmp/stats")"
exit $status
