#!/usr/bin/env python3
"""Cases for scripts/check-layers: small launcher trees, each with one way to break the
layer picture (or none), and what the check must say about them."""

from __future__ import annotations

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

CHECK = Path(__file__).resolve().parents[2] / "scripts" / "check-layers"

# name, {file under launcher/: text}, exit status, texts the output must hold
CASES = [
    ("includes that point down pass",
     {"core/clock.h": '#include "platform/process.h"\n#include <QTimer>\n',
      "app/controller.cpp": '#include "app/controller.h"\n#include "core/clock.h"\n',
      "app/controller.h": "",
      "platform/process.h": "#include <string>\n#include <queue>\n"},
     0, ["every include points down"]),
    ("an include from a folder above is named with its file, line and folders",
     {"core/clock.h": "", "core/json.cpp": '#include "core/clock.h"\n\n#include "ui/theme.h"\n'},
     1, ['launcher/core/json.cpp:3: core includes "ui/theme.h" from ui']),
    ("the self-update may not lean on the catalogue it sits beside",
     {"selfupdate/offer.cpp": '#include "catalogue/version.h"\n'},
     1, ['launcher/selfupdate/offer.cpp:1: selfupdate includes "catalogue/version.h" from catalogue']),
    ("two folders that include each other are named together",
     {"net/api.cpp": '#include "app/controller.h"\n', "app/wiring.cpp": '#include "net/api.h"\n'},
     1, ["app and net include each other: launcher/app/wiring.cpp:1", "launcher/net/api.cpp:1"]),
    ("the platform layer includes no Qt header",
     {"platform/linux/process_linux.cpp": "#include <QString>\n",
      "platform/folder.cpp": "#include <qcoro/qcorotask.h>\n"},
     1, ["launcher/platform/linux/process_linux.cpp:1: platform includes the Qt header <QString>",
         "launcher/platform/folder.cpp:1: platform includes the Qt header <qcoro/qcorotask.h>"]),
    ("a folder missing from the picture is reported",
     {"telemetry/probe.cpp": '#include "core/clock.h"\n'},
     1, ["launcher/telemetry/: a folder with no place in the layer picture"]),
    ("an include that names no launcher folder is reported",
     {"net/api.cpp": '#include "nowhere/thing.h"\n'},
     1, ['launcher/net/api.cpp:1: includes "nowhere/thing.h", which names no launcher folder']),
    ("a file beside the including one and commented includes are not layer includes",
     {"platform/linux/registry.cpp": '#include "linux/json_store.h"\n// #include "ui/x.h"\n',
      "platform/linux/linux/json_store.h": ""},
     0, ["every include points down"]),
]


class CheckLayersCases(unittest.TestCase):
    def test_cases(self):
        for name, files, status, texts in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                root = Path(folder) / "launcher"
                for relative, text in files.items():
                    path = root / relative
                    path.parent.mkdir(parents=True, exist_ok=True)
                    path.write_text(text, encoding="utf-8")
                run = subprocess.run([sys.executable, str(CHECK), str(root)],
                                     capture_output=True, text=True, check=False)
                self.assertEqual(run.returncode, status, run.stdout + run.stderr)
                for text in texts:
                    self.assertIn(text, run.stdout)


if __name__ == "__main__":
    unittest.main()
