#!/usr/bin/env bash
# The FM emulator's files in third_party/nukedopl are AdPlug's, unmodified: their checksums
# are those of Debian's source package (SHA256SUMS), and the header is the one libadplug-dev
# installs, where it is installed. Changes belong in nukedopl_fast.c.
#   nukedopl_source_test.sh SOURCE_DIR
set -u
dir=$(realpath "$1")/third_party/nukedopl
cd "$dir" || exit 1
sha256sum --quiet -c SHA256SUMS || { echo "FAIL: $dir differs from AdPlug's files (SHA256SUMS)"; exit 1; }
if [ -f /usr/include/adplug/nukedopl.h ]; then
  cmp -s nukedopl.h /usr/include/adplug/nukedopl.h ||
    { echo "FAIL: nukedopl.h differs from the installed /usr/include/adplug/nukedopl.h"; exit 1; }
  echo "nukedopl: AdPlug's files, unmodified, with the installed header"
else
  echo "nukedopl: AdPlug's files, unmodified (no installed header to compare)"
fi
