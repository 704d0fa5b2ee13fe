"""Shared pieces of the parameter-form tests: the programs and folders that
CTest hands over, running programs, and a headless Chromium driven through
Selenium with helpers that act on the form as a person does."""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

SKIP_CODE = 77  # CTest's SKIP_RETURN_CODE for these tests


def env_path(name):
    value = os.environ.get(name)
    if not value:
        raise SystemExit("%s is not set: run these tests through ctest" % name)
    return value


SCRIPT = env_path("PARAMFORM_SCRIPT")
OUT_DIR = env_path("PARAMFORM_OUT")


def program_env(path=None):
    # The programs are not under test for leaks here, and a program that ends
    # inside its option reader leaves its records behind by design.
    env = dict(os.environ)
    env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
    if path:
        env["PATH"] = path + os.pathsep + env.get("PATH", "")
    return env


def run(command, cwd=None, path=None):
    """Runs a program; `path` is a folder put first on PATH, as an install puts
    the programs on it."""
    return subprocess.run(command, cwd=cwd, stdin=subprocess.DEVNULL, capture_output=True,
                          text=True, env=program_env(path), timeout=120)


def make_form(program, *args, flag=None, folder=None, name=None, path=None):
    """Runs the generator as a user does and returns the file it wrote."""
    folder = folder or tempfile.mkdtemp(prefix="paramform-test-", dir=OUT_DIR)
    out = os.path.join(folder, name or os.path.basename(program) + "-form.html")
    command = [SCRIPT] + ([flag] if flag else []) + ["-o", out, program] + list(args)
    result = run(command, path=path)
    if result.returncode != 0:
        raise AssertionError("the generator failed: " + result.stderr)
    return out


def require_browser():
    """Exits with the skip code when asked to skip; fails when the browser is
    missing, so that a machine without it never passes silently."""
    if os.environ.get("SATUTIL_SKIP_BROWSER_TESTS") == "1":
        print("browser tests skipped: SATUTIL_SKIP_BROWSER_TESTS=1")
        sys.exit(SKIP_CODE)
    missing = [p for p in (chromium_path(), driver_path()) if not p or not os.path.exists(p)]
    try:
        import selenium  # noqa: F401
    except ImportError:
        missing.append("the Python module selenium (Debian: python3-selenium)")
    if missing:
        print("the browser tests need Chromium, ChromeDriver and Selenium (scripts/install-deps "
              "installs them), or SATUTIL_SKIP_BROWSER_TESTS=1 to skip; missing: "
              + ", ".join(m or "chromium" for m in missing))
        sys.exit(1)


def chromium_path():
    return os.environ.get("CHROMIUM") or shutil.which("chromium") or shutil.which("chromium-browser")


def driver_path():
    return os.environ.get("CHROMEDRIVER") or shutil.which("chromedriver")


class Browser:
    """One headless Chromium with a fresh profile and a download folder."""

    def __init__(self, width=1280, height=900):
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service

        self.profile = tempfile.mkdtemp(prefix="paramform-profile-")
        self.downloads = tempfile.mkdtemp(prefix="paramform-downloads-", dir=OUT_DIR)
        options = webdriver.ChromeOptions()
        options.binary_location = chromium_path()
        for flag in ("--headless", "--disable-gpu", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", "--disable-quic", "--user-data-dir=" + self.profile):
            options.add_argument(flag)
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            options.add_argument("--no-sandbox")  # Chromium refuses to start as root otherwise
        options.add_experimental_option("prefs", {"download.default_directory": self.downloads,
                                                  "download.prompt_for_download": False})
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        self.driver = webdriver.Chrome(service=Service(driver_path()), options=options)
        self.driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                                    {"behavior": "allow", "downloadPath": self.downloads})
        self.driver.set_window_size(width, height)

    def open(self, path):
        self.driver.get("file://" + os.path.abspath(path))
        return Form(self.driver)

    def console_errors(self):
        return [e for e in self.driver.get_log("browser") if e.get("level") == "SEVERE"]

    def close(self):
        self.driver.quit()
        shutil.rmtree(self.profile, ignore_errors=True)
        shutil.rmtree(self.downloads, ignore_errors=True)


class Form:
    """The form page as a person sees it: fields found by option name."""

    def __init__(self, driver):
        from selenium.webdriver.common.by import By
        self.driver = driver
        self.By = By

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def row(self, name):
        return self.driver.find_element(self.By.CSS_SELECTOR, '.option[data-option="%s"]' % name)

    def names(self):
        return self.js("return [...document.querySelectorAll('.option')].map(r => r.dataset.option)")

    def text_input(self, name):
        return self.row(name).find_element(self.By.CSS_SELECTOR, "input.text")

    def checkbox(self, name):
        return self.row(name).find_element(self.By.CSS_SELECTOR, "input[type=checkbox]")

    def select(self, name):
        from selenium.webdriver.support.ui import Select
        return Select(self.row(name).find_element(self.By.CSS_SELECTOR, "select"))

    def type(self, name, text):
        """Clicks into the field, empties it with the keyboard and types."""
        from selenium.webdriver.common.keys import Keys
        field = self.text_input(name)
        field.click()
        field.send_keys(Keys.CONTROL, "a")
        field.send_keys(Keys.BACKSPACE)
        if text:
            field.send_keys(text)

    def clear(self, name):
        self.type(name, "")

    def reset(self, name):
        self.row(name).find_element(self.By.CSS_SELECTOR, "button.reset").click()

    def messages(self, name):
        return [p.text for p in self.row(name).find_elements(self.By.CSS_SELECTOR, ".message p")]

    def errors(self, name):
        return [p.text for p in self.row(name).find_elements(self.By.CSS_SELECTOR, ".message .error")]

    def is_default(self, name):
        return "is-default" in self.row(name).get_attribute("class").split()

    def parfile(self):
        return self.driver.find_element(self.By.ID, "parfile").get_property("value")

    def cmdline(self):
        return self.driver.find_element(self.By.ID, "cmdline").get_property("value")

    def button(self, element_id):
        return self.driver.find_element(self.By.ID, element_id)

    def text(self, css):
        return self.driver.find_element(self.By.CSS_SELECTOR, css).text


class BrowserTest(unittest.TestCase):
    """A test class with one browser for all its tests."""

    @classmethod
    def setUpClass(cls):
        require_browser()
        cls.browser = Browser()

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()

    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="paramform-test-", dir=OUT_DIR)
        self.browser.driver.set_window_size(1280, 900)

    def tearDown(self):
        shutil.rmtree(self.scratch, ignore_errors=True)

    def write(self, name, text):
        path = os.path.join(self.scratch, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return path

    def downloaded(self, name):
        """The bytes of a finished download, which is then removed."""
        folder = self.browser.downloads
        path = os.path.join(folder, name)
        for _ in range(100):
            busy = [n for n in os.listdir(folder) if n.endswith(".crdownload")]
            if os.path.exists(path) and not busy:
                with open(path, "rb") as f:
                    data = f.read()
                os.remove(path)
                return data
            time.sleep(0.1)
        self.fail("no download of %s in %s" % (name, os.listdir(folder)))

    def assertNoPageErrors(self, form):
        self.assertEqual(self.browser.console_errors(), [])
        self.assertIsNone(form.js("return window.pwned"))
        self.assertEqual(form.js("return document.querySelectorAll('.injected').length"), 0)


def main():
    unittest.main(verbosity=2)
