"""The form generator without a browser: which document it takes, how it
embeds it, its errors, and the installed command."""

import base64
import hashlib
import os
import re
import shutil
import stat
import subprocess
import tempfile
import unittest

from support import OUT_DIR, SCRIPT, env_path, run

CLO_PROBE = env_path("CLO_PROBE")
ARGPAR_PROBE = env_path("ARGPAR_PROBE")


def embedded(page):
    m = re.search(r'<script type="application/octet-stream" id="paramform-document" '
                  r'data-kind="([a-z]+)"[^>]*>\s*([A-Za-z0-9+/=\s]*?)\s*</script>', page)
    assert m, "no embedded document"
    return m.group(1), base64.b64decode(m.group(2))


def read(path, mode="r"):
    with open(path, mode) as f:
        return f.read()


class Generator(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="generator-", dir=OUT_DIR)

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def fixture(self, name, body):
        """A small shell program standing in for a program whose dump goes wrong."""
        path = os.path.join(self.dir, name)
        with open(path, "w") as f:
            f.write("#!/bin/sh\n" + body)
        os.chmod(path, 0o755)
        return path

    def test_takes_each_programs_own_document_whole(self):
        xml_path = os.path.join(self.dir, "own.xml")
        self.assertEqual(run([CLO_PROBE, "count=9", "dump_options_xmlfile=" + xml_path]).returncode, 0)
        own_json = run([ARGPAR_PROBE, "help=json"]).stderr.encode()
        cases = [(CLO_PROBE, ["count=9"], "paraminfo", read(xml_path, "rb")),
                 (ARGPAR_PROBE, [], "json", own_json)]
        for program, args, kind, own in cases:
            with self.subTest(program=os.path.basename(program)):
                r = run([SCRIPT, program] + args, cwd=self.dir)
                self.assertEqual(r.returncode, 0, r.stderr)
                page_path = os.path.join(self.dir, os.path.basename(program) + "-form.html")
                self.assertIn(page_path.rsplit("/", 1)[1], r.stdout)
                page = read(page_path)
                got_kind, doc = embedded(page)
                self.assertEqual(got_kind, kind)
                # The ARGS reached the program: the dump itself says count=9
                # came from the command line; the temporary path differs.
                if kind == "paraminfo":
                    self.assertIn(b"<value>9</value>\n            <default>3</default>\n"
                                  b"            <source>command line</source>", doc)
                    own = own.replace(xml_path.encode(), b"")
                    doc = re.sub(rb"<value>[^<]*options\.xml</value>", b"<value></value>", doc)
                self.assertEqual(doc, own)

    def test_page_is_self_contained_and_nothing_breaks_out(self):
        r = run([SCRIPT, "-o", os.path.join(self.dir, "f.html"), ARGPAR_PROBE])
        self.assertEqual(r.returncode, 0, r.stderr)
        page = read(os.path.join(self.dir, "f.html"))
        # The probe's help holds "</script>": only the page's own two script
        # elements open and close.
        self.assertEqual(len(re.findall(r"<script", page, re.I)), 2)
        self.assertEqual(len(re.findall(r"</script", page, re.I)), 2)
        self.assertNotRegex(page, r'\s(src|href)="(?!#)')
        # The policy lets exactly the inlined script and style run.
        script = re.search(r"<script>(.*?)</script>", page, re.S).group(1)
        style = re.search(r"<style>(.*?)</style>", page, re.S).group(1)
        policy = re.search(r'Content-Security-Policy" content="([^"]*)"', page).group(1)
        for text in (script, style):
            digest = base64.b64encode(hashlib.sha256(text.encode()).digest()).decode()
            self.assertIn("'sha256-%s'" % digest, policy)
        self.assertIn("default-src 'none'", policy)

    def test_failures_say_why_and_leave_no_file(self):
        not_xml = self.fixture("not_xml", 'for a; do case $a in dump_options_xmlfile=*) '
                               'echo "<html></html>" > "${a#*=}";; esac; done\n')
        json_elsewhere = self.fixture("json_elsewhere", 'echo "{\\"options\\": []}"\n')
        cases = [
            ([os.path.join(self.dir, "missing")], "no such program"),
            (["false"], "ended with status 1 to help=json; false ended with status 1 to "
                        "dump_options_xmlfile="),
            ([not_xml], "is not a ParamInfo document"),
            ([json_elsewhere], "printed no JSON help document"),
            (["--json", CLO_PROBE], "-E- clo_parseOption: Invalid boolean value=json for option "
                                    "key=help"),
            (["--xml", ARGPAR_PROBE], "Unknown option: dump_options_xmlfile"),
            (["-o", os.path.join(self.dir, "no", "such", "dir.html"), CLO_PROBE], "cannot write"),
        ]
        out = os.path.join(self.dir, "kept.html")
        for args, message in cases:
            with self.subTest(args=args):
                with open(out, "w") as f:
                    f.write("earlier")
                command = [SCRIPT] + (args if "-o" in args else ["-o", out] + args)
                r = run(command, cwd=self.dir)
                self.assertEqual(r.returncode, 1)
                self.assertIn(message, r.stderr)
                self.assertEqual(read(out), "earlier")
                leftovers = [n for n in os.listdir(self.dir) if n.endswith(".html") and n != "kept.html"]
                self.assertEqual(leftovers, [])

    def test_usage_errors(self):
        for args in ([], ["-o"], ["--bogus", CLO_PROBE], ["--xml", "--json", CLO_PROBE]):
            with self.subTest(args=args):
                r = run([SCRIPT] + args, cwd=self.dir)
                self.assertEqual(r.returncode, 2)
                self.assertIn("usage: paramform [--xml|--json] [-o FILE] PROGRAM [ARGS...]", r.stderr)


class Install(unittest.TestCase):
    def test_installed_command_finds_the_installed_page(self):
        prefix = tempfile.mkdtemp(prefix="install-", dir=OUT_DIR)
        try:
            r = subprocess.run([env_path("CMAKE_COMMAND"), "--install", env_path("BUILD_DIR"),
                                "--prefix", prefix, "--component", "paramform"],
                               capture_output=True, text=True)
            self.assertEqual(r.returncode, 0, r.stderr)
            command = os.path.join(prefix, "bin", "satutil-paramform")
            self.assertTrue(os.stat(command).st_mode & stat.S_IXUSR)
            source = os.path.join(env_path("PARAMFORM_SOURCE"), "web", "paramform")
            page_dir = os.path.join(prefix, "share", "satutil", "paramform")
            self.assertEqual(sorted(os.listdir(page_dir)), ["index.html", "paramform.css", "paramform.js"])
            for name in os.listdir(page_dir):
                self.assertEqual(read(os.path.join(page_dir, name)), read(os.path.join(source, name)))
            # Called through a link from elsewhere, it still finds its page.
            link = os.path.join(prefix, "elsewhere")
            os.symlink(command, link)
            out = os.path.join(prefix, "form.html")
            r = run([link, "-o", out, CLO_PROBE])
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertTrue(r.stdout.startswith("satutil-paramform: wrote " + out))
            self.assertIn(read(os.path.join(page_dir, "paramform.js")), read(out))
        finally:
            shutil.rmtree(prefix, ignore_errors=True)


if __name__ == "__main__":
    unittest.main(verbosity=2)
