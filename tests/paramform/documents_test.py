"""The page reading the real documents of two probe programs that use every
kind of option (data types, valid values, aliases, children, hidden rows,
properties, markup in texts), and writing parameter files they read back."""

import os
import time

from support import BrowserTest, env_path, main, make_form, run

CLO_PROBE = env_path("CLO_PROBE")
ARGPAR_PROBE = env_path("ARGPAR_PROBE")


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


class OptionList(BrowserTest):
    def open_form(self):
        # Values given to the dump reach the document: count from the command
        # line, and a bare word that becomes a position option.
        return self.browser.open(make_form(CLO_PROBE, "count=5", "a_word", folder=self.scratch))

    def test_reads_every_kind_of_option(self):
        form = self.open_form()
        # The help line, the position option and the built-in options are
        # left out; the option without help text is not.
        expected_types = [("flag", "boolean"), ("on_flag", "boolean"), ("count", "int"),
                          ("counts", "int"), ("big", "int64"), ("ratio", "float"),
                          ("scale", "double"), ("mode", "string"), ("label", "string"),
                          ("ifile", "ifile"), ("ofile", "ofile"), ("secret", "int")]
        self.assertEqual(form.names(), [n for n, _ in expected_types])
        for name, type_name in expected_types:
            self.assertEqual(form.row(name).find_element(form.By.CSS_SELECTOR, ".type").text, type_name)
        self.assertIn("also f, switch", form.row("flag").text)
        self.assertFalse(form.checkbox("flag").is_selected())
        self.assertTrue(form.checkbox("on_flag").is_selected())
        self.assertEqual([o.text for o in form.select("mode").options],
                         ["fast — fewer checks (default)", "exact — every check and slower",
                          "other value…"])
        self.assertEqual(form.select("mode").first_selected_option.text, "fast — fewer checks (default)")
        # Untouched, an option with a default says so, one without says it has none.
        badges = {name: form.row(name).find_element(form.By.CSS_SELECTOR, ".badge").text
                  for name in ("mode", "ratio", "scale", "ifile")}
        self.assertEqual(badges, {"mode": "default", "ratio": "default", "scale": "no default",
                                  "ifile": "no default"})
        form.type("ifile", "in.txt")
        self.assertFalse(form.row("ifile").find_element(form.By.CSS_SELECTOR, ".badge").is_displayed())
        form.type("ifile", "")
        self.assertEqual(form.row("ifile").find_element(form.By.CSS_SELECTOR, ".badge").text, "no default")
        self.assertEqual(form.text("#desc-7"), "processing mode")
        self.assertEqual(form.text("#desc-8"),
                         'a free text <img class="injected" src="x" onerror="window.pwned = 2">')
        self.assertEqual(form.row("secret").find_elements(form.By.CSS_SELECTOR, ".description"), [])
        metadata = form.js("return [...document.querySelectorAll('.metadata dt, .metadata dd')]"
                           ".map(e => e.textContent)")
        self.assertEqual(metadata, ["progName", "clo_probe",
                                    "summary", 'Probes <b class="injected">every</b> option kind & '
                                               "</script><script>window.pwned = 1</script>",
                                    "units", "\u00b5m and ]]> stay as written"])
        # A value the dump was run with is the form's starting value.
        self.assertEqual(form.text_input("count").get_property("value"), "5")
        self.assertIn("value in the document from command line", form.row("count").text)
        self.assertEqual(form.parfile(), "count = 5\n")
        self.assertNoPageErrors(form)

    def test_every_kind_of_value_arrives(self):
        form = self.open_form()
        form.checkbox("flag").click()
        form.checkbox("on_flag").click()
        form.type("count", "0x1F")
        form.type("counts", "[4 5]")
        form.type("big", "-9223372036854775808")
        form.type("ratio", "1e39")
        form.type("scale", "0x1.8p1")
        form.select("mode").select_by_visible_text("exact — every check and slower")
        form.type("label", 'say "hi", twice')
        form.type("ifile", "in.dat")
        form.type("secret", "010")
        text = form.parfile()
        self.assertEqual(text, "flag = true\non_flag = false\ncount = 0x1F\ncounts = [4 5]\n"
                               "big = -9223372036854775808\nratio = 1e39\nscale = 0x1.8p1\n"
                               "mode = exact\nlabel = say \"hi\", twice\nifile = in.dat\nsecret = 010\n")
        par = self.write("probe.par", text)
        dumped = os.path.join(self.scratch, "dumped.par")
        r = run([CLO_PROBE, "par=" + par, "dump_options_paramfile=" + dumped])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(read(dumped), text)
        r = run([CLO_PROBE, "par=" + par])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout, "flag=1 on_flag=0\ncount=31\ncounts=4,5\nbig=-9223372036854775808\n"
                                   "ratio=inf\nscale=3\nsecret=8\nmode=exact\n"
                                   'label=say "hi", twice\nifile=in.dat\nofile=(unset)\n')

    def test_lists_only_where_the_option_takes_them(self):
        form = self.open_form()
        form.type("counts", "7")
        form.type("count", "1 2")
        self.assertEqual(form.errors("count")[-1],
                         "The program stops with: -E- clo_getOptionInt: option=count count needs to be 1")
        r = run([CLO_PROBE, "count=1 2"])
        self.assertEqual(r.stderr.strip(), "-E- clo_getOptionInt: option=count count needs to be 1")
        form.type("count", ",")
        self.assertEqual(form.errors("count")[-1],
                         "The program stops with: -E- clo_getOptionInt: option=count needs to be set")
        self.assertEqual(run([CLO_PROBE, "count=,"]).stderr.strip(),
                         "-E- clo_getOptionInt: option=count needs to be set")
        form.type("count", "2")
        self.assertEqual(form.parfile(), "count = 2\ncounts = 7\n")


class StaticPage(BrowserTest):
    """The page as installed, without a document in it: opened by hand."""

    def open_page(self):
        page = os.path.join(env_path("PARAMFORM_SOURCE"), "web", "paramform", "index.html")
        form = self.browser.open(page)
        self.assertTrue(form.button("loader").is_displayed())
        return form

    def choose(self, form, path):
        form.button("document-file").send_keys(path)

    def test_opens_a_chosen_document_in_its_encoding(self):
        # The options subsystem writes texts as their bytes; one that is not
        # UTF-8 is read as Latin-1 and written back in Latin-1.
        xml = os.path.join(self.scratch, "probe.xml")
        self.assertEqual(run([CLO_PROBE, "ofile=50\xb5m.txt", "dump_options_xmlfile=" + xml]).returncode, 0)
        with open(xml, "rb") as f:
            data = f.read().replace(b"50\xc2\xb5m.txt", b"50\xb5m.txt")
        with open(xml, "wb") as f:
            f.write(data)
        form = self.open_page()
        self.choose(form, xml)
        self.assertEqual(form.text("h1"), "probe")
        self.assertEqual(form.text_input("ofile").get_property("value"), "50\u00b5m.txt")
        form.button("download-parfile").click()
        self.assertEqual(self.downloaded("probe.par"), b"ofile = 50\xb5m.txt\n")
        # The JSON help, dropped on the page, replaces the form.
        form.js("const data = new DataTransfer();"
                "data.items.add(new File([arguments[0]], 'probe.json'));"
                "document.dispatchEvent(new DragEvent('drop', {dataTransfer: data}));",
                run([ARGPAR_PROBE, "help=json"]).stderr)
        for _ in range(50):
            if form.text("h1") == "argpar_probe":
                break
            time.sleep(0.1)
        self.assertEqual(form.names()[:2], ["count", "scale"])
        self.assertNoPageErrors(form)

    def test_says_why_a_file_is_no_document(self):
        cases = [("notes.txt", "hello", "it is neither XML nor JSON"),
                 ("page.html", "<html><body></body></html>", "its top element is <html>"),
                 ("cut.xml", "<paramInfo><options><option>", "<option> is never closed"),
                 ("other.json", '{"name": "x"}', 'it has no "program" object with a "name"'),
                 ("broken.json", '{"program": ', "it is not valid JSON")]
        form = self.open_page()
        for name, text, reason in cases:
            with self.subTest(name=name):
                self.choose(form, self.write(name, text))
                message = form.text("#loader-status")
                self.assertTrue(message.startswith(name + " is not a ParamInfo document or a JSON help "
                                                          "document: "), message)
                self.assertIn(reason, message)
                self.assertFalse(form.button("form-area").is_displayed())


class ArgumentParser(BrowserTest):
    def open_form(self):
        return self.browser.open(make_form(ARGPAR_PROBE, folder=self.scratch))

    def test_reads_every_kind_of_row(self):
        form = self.open_form()
        # Child records' options follow in listing order; the hidden row is
        # listed; documentation rows and properties attach to their option.
        self.assertEqual(form.names(), ["count", "scale", "method", "title", "debug", "level", "tag", "ofile"])
        types = form.js("return [...document.querySelectorAll('.option .type')].map(e => e.textContent)")
        self.assertEqual(types, ["INT", "DBL", "NAME", "TEXT", "ARG", "INT", "ARG", "FILE"])
        self.assertEqual(form.text(".usage code"), "argpar_probe [-- FILES...]")
        self.assertEqual(form.js("return [...document.querySelectorAll('#program .doc')].map(e => e.textContent)"),
                         ["Probes every kind of option row.", "Report problems to the maintainers."])
        self.assertEqual(form.text("#program-after"), "Parameters also come from parfile=FILE.")
        self.assertIn("also n", form.row("count").text)
        # A "default" property is the field's default; other properties show.
        self.assertEqual(form.text_input("count").get_property("value"), "4")
        self.assertTrue(form.is_default("count"))
        self.assertEqual(form.js("return [...document.querySelectorAll('[data-option=scale] .properties *')]"
                                 ".map(e => e.textContent)"), ["unit", "metres"])
        self.assertEqual([o.text for o in form.select("method").options],
                         ["nearest — nearest neighbour (default)", "bilinear — bilinear \u2013 smoother",
                          "other value…"])
        self.assertIn("interpolation <b class=\"injected\">method</b>", form.row("method").text)
        self.assertIn("a title </script><script>window.pwned = 3</script>", form.row("title").text)
        self.assertIn("see_also", form.row("title").text)
        self.assertEqual(form.parfile(), "")
        self.assertNoPageErrors(form)

    def test_every_kind_of_value_arrives(self):
        form = self.open_form()
        form.type("count", "0x10")
        form.type("scale", "-2.5e-3")
        form.select("method").select_by_visible_text("bilinear — bilinear \u2013 smoother")
        form.type("title", 'a "quoted" title, with = and # inside')
        form.type("debug", "yes")
        form.type("level", "9")
        form.type("tag", "#1")
        form.type("ofile", "out file.txt")
        values = ['count=0x10', 'scale=-2.5e-3', 'method=bilinear',
                  'title=a "quoted" title, with = and # inside', 'debug=yes', 'level=9', 'tag=#1',
                  'ofile=out file.txt']
        self.assertEqual(form.parfile(), "".join(v.replace("=", " = ", 1) + "\n" for v in values))
        par = self.write("probe.par", form.parfile())
        r = run([ARGPAR_PROBE, "parfile=" + par])
        self.assertEqual((r.returncode, r.stdout), (0, "".join(v + "\n" for v in values)), r.stderr)
        r = run(["bash", "-c", form.cmdline()])
        self.assertEqual((r.returncode, r.stdout), (0, "".join(v + "\n" for v in values)), r.stderr)
        # Back to the default: the line goes.
        form.reset("method")
        self.assertNotIn("method", form.parfile())

    def test_numbers_convert_whole(self):
        form = self.open_form()
        cases = [("count", "12abc", 'is not an integer: the number ends before "abc"'),
                 ("count", "1,2", "It takes one integer, not a list."),
                 ("scale", "1e999", "is beyond the range of a double"),
                 ("level", "0x", 'the number ends before "x"')]
        for name, text, reason in cases:
            with self.subTest(name=name, text=text):
                form.type(name, text)
                self.assertIn(reason, form.errors(name)[0])
                self.assertEqual(form.parfile(), "")
                r = run([ARGPAR_PROBE, name + "=" + text])
                self.assertEqual(r.returncode, 1)
                self.assertIn("does not convert", r.stderr)
                form.reset(name)


if __name__ == "__main__":
    main()
