# Sourced by update-po.sh and the catalog check: the source files whose texts the catalogs hold
# (the program, its core and its tools; not the tests, which quote texts to check them).
catalog_sources() {
  find app base audio location engine eq views shell tools plugin \
    \( -name '*.cpp' -o -name '*.h' \) -print 2>/dev/null | LC_ALL=C sort
}
