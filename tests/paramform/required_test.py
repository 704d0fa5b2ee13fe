"""A program written with the C++ interface: the options it requires are
marked on the form, which produces nothing until they are given, and the
file the form then writes runs the program."""

import os

from support import BrowserTest, env_path, main, make_form, run

TABLE_STATS = env_path("TABLE_STATS")


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


class RequiredOptions(BrowserTest):
    def test_required_options_are_marked_and_must_be_given(self):
        form = self.browser.open(make_form(TABLE_STATS, folder=self.scratch))
        marked = form.js("return [...document.querySelectorAll('.option')]"
                         ".filter(r => r.querySelector('.required')).map(r => r.dataset.option)")
        self.assertEqual(marked, ["ifile"])
        self.assertEqual(form.errors("ifile"), ["The program needs a value for this option."])
        self.assertEqual(form.parfile(), "")
        self.assertIn("ifile", form.text("#pending"))
        # The metadata entry is the form's, not a line of the program's data.
        metadata = form.js("return [...document.querySelectorAll('.metadata dt')].map(e => e.textContent)")
        self.assertNotIn("requiredOptions", metadata)

        table = self.write("t.txt", "1 2\n3 4\n")
        out = os.path.join(self.scratch, "stats.txt")
        form.type("ifile", table)
        form.type("ofile", out)
        self.assertEqual(form.errors("ifile"), [])
        text = form.parfile()
        self.assertEqual(text, "ifile = %s\nofile = %s\n" % (table, out))
        r = run([TABLE_STATS, "par=" + self.write("stats.par", text)])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(len(read(out).splitlines()), 2)
        self.assertNoPageErrors(form)


if __name__ == "__main__":
    main()
