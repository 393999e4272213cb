"""migrar-medicos against the plain reference, byte for byte, over generated registers.

Usage: reference_test.py MIGRAR_MEDICOS GENERATE_REGISTER EXAMPLE_REGISTER
"""
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import reference_migration  # noqa: E402

CLI = GENERATOR = EXAMPLE = None
WHERE = (". A rule changed in one place only? Every place a rule lives is listed under "
         "\"Where a change goes\" in docs/architecture.md.")


class ReferenceTest(unittest.TestCase):
    def script_of(self, register_bytes):
        with tempfile.TemporaryDirectory(prefix="migrar-ref-") as folder:
            register = os.path.join(folder, "MEDICOS.TXT")
            script = os.path.join(folder, "MedicosAtivos.sql")
            with open(register, "wb") as f:
                f.write(register_bytes)
            subprocess.run([CLI, "-q", "-o", script, register], check=True)
            with open(script, "rb") as f:
                return f.read()

    def assert_same_script(self, register_bytes, label):
        expected = reference_migration.load_script(register_bytes)
        actual = self.script_of(register_bytes)
        if actual != expected:
            for number, (a, e) in enumerate(zip(actual.split(b"\r\n"), expected.split(b"\r\n"))):
                self.assertEqual(a, e, "%s: script line %d%s" % (label, number + 1, WHERE))
            self.assertEqual(actual, expected, label + WHERE)

    def test_example_register(self):
        with open(EXAMPLE, "rb") as f:
            self.assert_same_script(f.read(), "example")

    def test_generated_registers_ordinary_and_hostile(self):
        for seed in range(1, 13):
            for share in ("0", "0.2", "0.6", "1"):
                register = subprocess.run([GENERATOR, "--lines", "400", "--seed", str(seed), "--hostile", share],
                                          stdout=subprocess.PIPE, check=True).stdout
                self.assert_same_script(register, "seed %d, hostile share %s" % (seed, share))

    def test_hand_made_edges(self):
        cases = [
            b"",
            b"\x1a",
            b"1\txANA\tATIVO",
            b"1\txANA\tATIVO\r",
            b"1\t\tANA\tATIVO\t\r\n",
            b"A\rB\tx\tATIVO\t\r\n",
            b"1\txANA\x1a SOUZA\tATIVO\t\r\n2\txBIA\tATIVO\t\r\n",
            b"1\x00'\txAN\x00A\tATIVO\t\n",
            b"1\txDR. \tATIVO\t\n",
            b"1\tx" + b" X" * 80 + b"\tATIVO\t\n",
            b"1" * 300 + b"\tx" + b"N" * 300 + b"\tATIVO\t\n",
        ]
        for number, register in enumerate(cases):
            self.assert_same_script(register, "case %d" % number)


if __name__ == "__main__":
    CLI, GENERATOR, EXAMPLE = sys.argv[1:4]
    unittest.main(argv=[sys.argv[0], "-v"] + sys.argv[4:])
