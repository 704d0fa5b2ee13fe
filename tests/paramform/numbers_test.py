"""The page's number checks against the programs themselves: every token of
the table is given to the real program and typed into the page, and both
must agree on whether it is a number (and the page must say the program's
own message)."""

import re

from support import BrowserTest, env_path, main, make_form, run

CLO_PROBE = env_path("CLO_PROBE")
ARGPAR_PROBE = env_path("ARGPAR_PROBE")

INTEGERS = [
    "0", "-0", "+7", "42", "0x1F", "0X1f", "-0x10", "010", "0777", "00", "08", "0x", "0xg", "1e3",
    "12abc", "-", "+", "+-1", "1_000", "9223372036854775807", "9223372036854775808",
    "-9223372036854775808", "-9223372036854775809", "0x7fffffffffffffff", "0x8000000000000000",
    "-0x8000000000000000", "4294967295", "0xffffffff", "99999999999999999999999", "\u0663",
    "\uff11", "0b101",
]

REALS = [
    "0", "-0", "1.5", ".5", "5.", ".", "-.e1", "1e5", "1E-5", "+.5e-3", "1e", "1e+", "1.5f",
    "inf", "-Infinity", "INFINITY", "infinit", "infx", "nan", "NaN(0x1f)", "nan()", "nan(a-b)",
    "nan(", "0x1p3", "0x1.8P-1", "0x.8", "0x", "0x1p", "0x1.p1", "0x.p1", "0xg",
    "1e308", "1e309", "-1e309", "1.7976931348623157e308", "1.7976931348623159e308",
    "2.2250738585072014e-308", "2.225073858507201e-308", "2.2250738585072013e-308",
    "2.22507385850720138e-308", "4.9406564584124654e-324", "3e-324", "2e-324", "1e-310",
    "-1e-310", "1e-400", "0e-400", "0.000e99999", "1e99999", "1e-99999",
    "0x1p-1074", "0X1P-1074", "0x1p-1075", "0x1.8p-1074", "0x0.8p-1021", "0x1p-1022",
    "0x1.fffffffffffff4p-1023", "0x1.fffffffffffff8p-1023", "0x1.fffffffffffffcp-1023",
    "0x1.fffffffffffff8p1023", "0x1.fffffffffffff7p1023", "0x1p1024", "0x1p99999", "0x0p-99999",
    "0x1.0000000000000000000000001p-1074", "0." + "0" * 330 + "1e10", "1" + "0" * 400 + "e-700",
    # either side of half the smallest subnormal: up to it, or down to 0
    "0x1.8p-1075", "0x1.0000000000001p-1075", "0x0.8p-1074", "0x1p-1076", "-0x1.8p-1075",
    "2.4703282292062328e-324", "2.4703282292062327e-324", "-2.4703282292062328e-324",
    "1e-320", "2.2250738585072011e-308",
    "\u0661.\u0665",
]

LIST_SEPARATOR = re.compile(r'[ \t,:\[\]()"]')

# (option, program, the type the page gives it, integer or not)
TARGETS = [
    ("count", CLO_PROBE, "int", True),
    ("big", CLO_PROBE, "int64", True),
    ("ratio", CLO_PROBE, "float", False),
    ("scale", CLO_PROBE, "double", False),
    ("count", ARGPAR_PROBE, "INT", True),
    ("scale", ARGPAR_PROBE, "DBL", False),
]


class Numbers(BrowserTest):
    def test_page_and_programs_agree(self):
        forms = {program: make_form(program, folder=self.scratch) for program in (CLO_PROBE, ARGPAR_PROBE)}
        disagreements = []
        for option, program, type_name, integer in TARGETS:
            form = self.browser.open(forms[program])
            self.assertEqual(form.row(option).get_attribute("data-type"), type_name)
            for token in INTEGERS if integer else REALS:
                if program == CLO_PROBE and LIST_SEPARATOR.search(token):
                    continue  # several values to the options subsystem: a list, tested elsewhere
                if program == CLO_PROBE:
                    # The dump ends the program right after reading: what
                    # fails is the conversion alone.
                    r = run([program, option + "=" + token, "dump_options_paramfile=/dev/null"])
                else:
                    r = run([program, option + "=" + token])
                accepted = r.returncode == 0
                errors = form.js(
                    "const input = document.querySelector(arguments[0]);"
                    "input.value = arguments[1];"
                    "input.dispatchEvent(new Event('input'));"
                    "return [...input.closest('.option').querySelectorAll('.message .error')]"
                    ".map(e => e.textContent);", '.option[data-option="%s"] input' % option, token)
                if accepted == bool(errors):
                    disagreements.append((type_name, token, "program accepts" if accepted else
                                          "program refuses: " + r.stderr.strip(), errors))
                elif not accepted and program == CLO_PROBE:
                    self.assertEqual(errors[-1], "The program stops with: " + r.stderr.strip())
        self.assertEqual(disagreements, [])


if __name__ == "__main__":
    main()
