"""The example programs end to end: the form made from each program's own
document, filled in as a person fills it, and the real program run on the
parameter file and the command line the page produced."""

import os
import shutil

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

from support import OUT_DIR, BrowserTest, env_path, main, make_form, run

TRACK_RESAMPLE = env_path("TRACK_RESAMPLE")
ARGPAR_DEMO = env_path("ARGPAR_DEMO")
SAMPLE_TRACK = os.path.join(env_path("SAMPLE_DATA"), "tracks", "sample_track.txt")
SCREENSHOT = os.path.join(OUT_DIR, "track_resample-form.png")


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


class TrackResample(BrowserTest):
    def open_form(self):
        return self.browser.open(make_form(TRACK_RESAMPLE, folder=self.scratch))

    def dump(self, parfile):
        """What the program read from the file, as it writes it back."""
        out = os.path.join(self.scratch, "dumped.par")
        r = run([TRACK_RESAMPLE, "par=" + parfile, "dump_options_paramfile=" + out])
        self.assertEqual(r.returncode, 0, r.stderr)
        return read(out)

    def test_filled_form_runs_the_program(self):
        # As after an install: the program on PATH, run where its files are.
        shutil.copy(SAMPLE_TRACK, self.scratch)
        bin_dir = os.path.dirname(TRACK_RESAMPLE)
        form = self.browser.open(make_form("track_resample", folder=self.scratch, path=bin_dir))
        self.assertEqual(form.text("h1"), "track_resample")
        self.assertEqual(form.names(), ["ifile", "ofile", "resolution", "lat_col", "lon_col", "verbose"])
        self.assertTrue(all(form.is_default(n) for n in form.names()))
        self.assertEqual(form.parfile(), "")

        form.type("ifile", "sample_track.txt")
        form.type("ofile", "sample_track_4.5km.txt")
        form.type("resolution", "4.5km")
        form.type("lat_col", "2")
        form.type("lon_col", "0x3")
        form.checkbox("verbose").click()
        expected = ("ifile = sample_track.txt\nofile = sample_track_4.5km.txt\nresolution = 4.5km\n"
                    "lat_col = 2\nlon_col = 0x3\nverbose = true\n")
        self.assertEqual(form.parfile(), expected)
        self.assertEqual(form.cmdline(), "track_resample ifile=sample_track.txt "
                         "ofile=sample_track_4.5km.txt resolution=4.5km lat_col=2 lon_col=0x3 verbose=true")
        self.assertFalse(any(form.is_default(n) for n in form.names()))
        self.take_screenshot(form)

        par = self.write("track_resample.par", form.parfile())
        self.assertEqual(self.dump(par), expected)
        out = os.path.join(self.scratch, "sample_track_4.5km.txt")
        r = run(["track_resample", "par=track_resample.par"], cwd=self.scratch, path=bin_dir)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("read 30 points from sample_track.txt", r.stdout)
        self.assertIn("spacing 4.500000 km", r.stdout)
        self.assertTrue(os.path.getsize(out) > 0)

        os.remove(out)
        r = run(["bash", "-c", form.cmdline()], cwd=self.scratch, path=bin_dir)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("spacing 4.500000 km", r.stdout)
        self.assertTrue(os.path.exists(out))

        form.button("download-parfile").click()
        self.assertEqual(self.downloaded("track_resample.par").decode(), expected)
        self.browser.driver.execute_cdp_cmd("Browser.grantPermissions", {
            "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
        for button, text in (("copy-parfile", expected), ("copy-cmdline", form.cmdline())):
            form.button(button).click()
            self.assertEqual(form.driver.execute_async_script(
                "navigator.clipboard.readText().then(arguments[0], e => arguments[0]('' + e))"), text)
        self.assertEqual(form.text("#copy-status"), "Command line copied.")
        self.assertNoPageErrors(form)

    def take_screenshot(self, form):
        driver = self.browser.driver
        form.js("document.activeElement.blur()")
        metrics = {"width": 1200, "height": 900, "deviceScaleFactor": 1, "mobile": False}
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", metrics)
        metrics["height"] = form.js("return document.documentElement.scrollHeight")
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", metrics)
        form.js("window.scrollTo(0, 0)")
        driver.save_screenshot(SCREENSHOT)
        driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})

    def test_malformed_numbers_and_lists_block_the_file(self):
        form = self.open_form()
        form.type("resolution", "250m")
        # The page says what the program would say, word for word.
        cases = [("lat_col", "08", ["lat_col=08"]), ("lon_col", "2,3", ["lon_col=2,3", "ifile=x"])]
        for name, text, args in cases:
            with self.subTest(value=text):
                form.type(name, text)
                r = run([TRACK_RESAMPLE] + args)
                self.assertEqual(r.returncode, 1)
                program_says = r.stderr.strip().splitlines()[-1]
                errors = form.errors(name)
                self.assertEqual(errors[-1], "The program stops with: " + program_says)
                self.assertEqual(form.parfile(), "")
                self.assertEqual(form.cmdline(), "")
                self.assertFalse(form.button("download-parfile").is_enabled())
                self.assertIn(name, form.text("#pending"))
                form.reset(name)
                self.assertEqual(form.errors(name), [])
                self.assertEqual(form.parfile(), "resolution = 250m\n")
        form.type("lat_col", "08")
        self.assertEqual(form.errors("lat_col")[0], '"08" is not an integer: the number ends before "8" '
                                                    '(a leading 0 means octal, 0x hexadecimal).')

    def test_texts_arrive_as_entered_or_are_refused(self):
        form = self.open_form()
        # Inner blanks and quotes survive; the page notes that the program
        # splits the text into several values.
        form.type("ofile", 'my "final" track.txt')
        self.assertEqual(form.errors("ofile"), [])
        self.assertIn("splits this text into 3 values", form.messages("ofile")[0])
        par = self.write("t.par", form.parfile())
        self.assertEqual(self.dump(par), 'ofile = my "final" track.txt\n')
        # What the reader would change is refused, with the reason.
        refused = [(" lead", "begins or ends with a blank or a quote"),
                   ('"quoted"', "begins or ends with a blank or a quote"),
                   ("tail ", "begins or ends with a blank or a quote"),
                   ("$HOME/out.txt", "replaces $HOME with the value of an environment variable"),
                   ("${TMPDIR}x", "replaces ${TMPDIR} with")]
        for text, reason in refused:
            with self.subTest(text=text):
                form.type("ofile", text)
                self.assertIn(reason, " ".join(form.errors("ofile")))
                self.assertEqual(form.parfile(), "")
        # References meant for the program are written once allowed.
        form.type("ofile", "$SATUTIL_FORM_DIR/out.txt")
        form.button("allow-env").click()
        self.assertEqual(form.parfile(), "ofile = $SATUTIL_FORM_DIR/out.txt\n")
        # A dollar sign that starts no name stays as it is.
        form.button("allow-env").click()
        for text in ("cost$", "a$-b", "$(", "x${}"):
            form.type("ofile", text)
            self.assertEqual(form.parfile(), "ofile = %s\n" % text)

    def test_clearing_returns_to_the_default(self):
        form = self.open_form()
        form.type("resolution", "4.5km")
        form.type("lat_col", "5")
        self.assertEqual(form.parfile(), "resolution = 4.5km\nlat_col = 5\n")
        form.clear("resolution")
        self.assertTrue(form.is_default("resolution"))
        form.reset("lat_col")
        self.assertEqual(form.text_input("lat_col").get_property("value"), "1")
        self.assertEqual(form.parfile(), "")
        form.button("all-values").click()
        self.assertEqual(form.parfile(), "ofile = track_resampled.txt\nresolution = 1km\nlat_col = 1\n"
                                         "lon_col = 2\nverbose = false\n")

    def test_keyboard_alone_on_a_narrow_window(self):
        driver = self.browser.driver
        driver.set_window_size(390, 844)
        form = self.open_form()
        self.assertLessEqual(form.js("return document.documentElement.scrollWidth"),
                             form.js("return window.innerWidth"))
        self.assertGreater(form.js("return document.getElementById('output').getBoundingClientRect().top"),
                           form.js("return document.querySelector('.option:last-child')"
                                   ".getBoundingClientRect().bottom"))

        def press(*k):
            ActionChains(driver).send_keys(*k).perform()

        def focused():
            return form.js("const a = document.activeElement;"
                           "return (a.closest('.option') ? a.closest('.option').dataset.option + ':' : '')"
                           " + (a.id || a.tagName)")

        def tab_to(target, limit=40):
            for _ in range(limit):
                press(Keys.TAB)
                if focused() == target:
                    return
            self.fail("Tab never reached %s (at %s)" % (target, focused()))

        tab_to("resolution:field-2")
        press("qkm")
        press(Keys.TAB)
        self.assertEqual(focused(), "lat_col:field-3")
        press(Keys.TAB, Keys.TAB)
        self.assertEqual(focused(), "verbose:field-5")
        press(Keys.SPACE)
        self.assertEqual(form.parfile(), "resolution = qkm\nverbose = true\n")
        # Back to the resolution field's reset button, which brings back 1km.
        seen = []
        while focused() != "resolution:BUTTON" and len(seen) < 6:
            ActionChains(driver).key_down(Keys.SHIFT).send_keys(Keys.TAB).key_up(Keys.SHIFT).perform()
            seen.append(focused())
        self.assertEqual(seen, ["verbose:BUTTON", "lon_col:field-4", "lat_col:field-3",
                                "resolution:field-2", "resolution:BUTTON"])
        press(Keys.ENTER)
        self.assertEqual(form.parfile(), "verbose = true\n")
        tab_to("download-parfile")
        press(Keys.ENTER)
        self.assertEqual(self.downloaded("track_resample.par"), b"verbose = true\n")


class ArgparDemo(BrowserTest):
    def test_filled_form_runs_the_program(self):
        form = self.browser.open(make_form(ARGPAR_DEMO, folder=self.scratch))
        self.assertEqual(form.names(), ["infile", "lat", "interp", "gains"])
        self.assertEqual(form.text(".usage code"), "satutil-argpar-demo [-- EXTRA...]")
        self.assertIn("Processes one granule.", form.text("#program"))
        self.assertIn("Parameters may also come from files named by parfile=FILE.", form.text("#program-after"))
        self.assertIn("also latitude", form.row("lat").text)
        self.assertIn("also gain_list", form.row("gains").text)
        self.assertEqual([o.text for o in form.select("interp").options],
                         ["not given", "nearest — nearest neighbour (default)", "bilinear — bilinear",
                          "other value…"])

        form.type("infile", 'granule "A" 7.h5')
        form.type("lat", "12.5")
        form.select("interp").select_by_visible_text("bilinear — bilinear")
        form.type("gains", "3, 4,0x10")
        expected = 'infile = granule "A" 7.h5\nlat = 12.5\ninterp = bilinear\ngains = 3, 4,0x10\n'
        self.assertEqual(form.parfile(), expected)
        said = 'infile=granule "A" 7.h5 lat=12.5 interp=bilinear gains=3,4,16\n'
        par = self.write("argpar_demo.par", form.parfile())
        r = run([ARGPAR_DEMO, "parfile=" + par])
        self.assertEqual((r.returncode, r.stdout), (0, said), r.stderr)
        r = run(["bash", "-c", form.cmdline()])
        self.assertEqual((r.returncode, r.stdout), (0, said), r.stderr)

        # Another value than the listed ones, then back to none at all.
        form.select("interp").select_by_visible_text("other value…")
        self.assertTrue(form.text_input("interp").is_displayed())
        form.type("interp", "cubic")
        self.assertIn("interp = cubic\n", form.parfile())
        form.select("interp").select_by_visible_text("not given")
        self.assertNotIn("interp", form.parfile())
        self.assertTrue(form.is_default("interp"))
        # The argument parser strips both kinds of quotes around a value.
        form.type("infile", "'x.h5'")
        self.assertIn("begins or ends with a blank or a quote", form.errors("infile")[0])
        self.assertEqual(form.parfile(), "")
        self.assertNoPageErrors(form)


if __name__ == "__main__":
    main()
