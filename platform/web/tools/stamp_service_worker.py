"""Writes the site's service worker from its template: the site's version,
a hash of every file the worker keeps, and the list of those files.

Usage: stamp_service_worker.py TEMPLATE SITE_DIR
The worker is written as SITE_DIR/service-worker.js. It keeps every file of
the site but itself and the one-file page, which a player opens from disk.
"""

import hashlib
import json
import os
import sys

WORKER = "service-worker.js"
NOT_KEPT = {WORKER, "cubrix.html"}


def kept_files(site_dir):
    return sorted(name for name in os.listdir(site_dir)
                  if name not in NOT_KEPT and os.path.isfile(os.path.join(site_dir, name)))


def site_version(site_dir, files):
    digest = hashlib.sha256()
    for name in files:
        digest.update(name.encode("utf-8") + b"\0")
        with open(os.path.join(site_dir, name), "rb") as f:
            digest.update(f.read())
        digest.update(b"\0")
    return digest.hexdigest()[:16]


def main(template_path, site_dir):
    files = kept_files(site_dir)
    with open(template_path, encoding="utf-8") as f:
        template = f.read()
    # The site's address itself is what a browser asks for first.
    listed = ", ".join(json.dumps(name) for name in ["./"] + files)
    worker = (template.replace("@CUBRIX_SITE_VERSION@", site_version(site_dir, files))
              .replace("/* @CUBRIX_SITE_FILES@ */", listed))
    with open(os.path.join(site_dir, WORKER), "w", encoding="utf-8") as f:
        f.write(worker)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
