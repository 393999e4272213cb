"""The Linux window updating DROVANTE as a receptionist does it, month after month: the
settings name the clinic's database (on a Firebird server of the test's own on
127.0.0.1), the password is asked once and kept in a Secret Service of the test's own,
the preview is read and confirmed or cancelled, and the table holds what it should. The
window runs under Xvfb and is driven by key presses (tests/window_update_driver.cpp).

Usage: window_update_test.py MIGRAR_MEDICOS GENERATE_REGISTER EXAMPLE_REGISTER DRIVER SECRET_SERVICE
"""
import io
import os
import shutil
import subprocess
import sys
import time
import zipfile

import load_case
from load_case import LoadTestCase, active_line, read

DRIVER = SECRET_SERVICE = None


class WindowUpdateTest(LoadTestCase):
    def setUp(self):
        super().setUp()
        self.database_ = self.database(through_server=True, clinic=True)
        config = os.path.join(self.folder, "config", "migrar-medicos")
        os.makedirs(config)
        with open(os.path.join(config, "migrar-medicos.conf"), "w") as f:
            f.write("[database]\nname = %s\nuser = SYSDBA\nwait = 5\n" % self.database_.connection())
        self.keyring = self.start_secret_service()

    def start_secret_service(self):
        """A Secret Service on a session bus of the test's own; its bus's address."""
        folder = os.path.join(self.folder, "keyring")
        for name in ("home", "data", "runtime"):
            os.makedirs(os.path.join(folder, name), mode=0o700)
        environment = dict(os.environ, HOME=os.path.join(folder, "home"), XDG_DATA_HOME=os.path.join(folder, "data"),
                           XDG_RUNTIME_DIR=os.path.join(folder, "runtime"))
        service = subprocess.Popen(["dbus-run-session", "--", "bash", SECRET_SERVICE, folder], env=environment,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        self.addCleanup(self.stop, service)
        address = os.path.join(folder, "address")
        deadline = time.monotonic() + 60
        while not os.path.exists(address):
            if time.monotonic() > deadline or service.poll() is not None:
                self.skipTest("no Secret Service could be started here")
            time.sleep(0.1)
        with open(address) as f:
            return f.read().strip()

    @staticmethod
    def stop(process):
        try:
            os.killpg(process.pid, 15)
        except ProcessLookupError:
            pass
        process.wait(timeout=30)

    def window(self, register, plan):
        """Presses the button with `register` named and answers the boxes as `plan` says;
        the boxes met, as (kind, text)."""
        environment = dict(self.environment(), XDG_CONFIG_HOME=os.path.join(self.folder, "config"),
                           MIGRAR_SYSTEM_SETTINGS=os.path.join(self.folder, "no-machine-settings"),
                           DBUS_SESSION_BUS_ADDRESS=self.keyring, LC_ALL="pt_BR.UTF-8", LANGUAGE="")
        del environment["ISC_PASSWORD"]
        del environment["ISC_USER"]
        command = [DRIVER, register, ",".join(plan), os.path.join(self.home, "Drovante", "MedicosAtivos.sql")]
        if shutil.which("xvfb-run"):
            command = ["xvfb-run", "-a"] + command
        else:
            environment["QT_QPA_PLATFORM"] = "offscreen"
        result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=environment, timeout=300)
        self.assertEqual(result.returncode, 0, result.stderr)
        boxes = []
        for line in result.stdout.decode().splitlines():
            kind, _, text = line.partition(": ")
            boxes.append((kind, text))
        return boxes

    def kinds(self, boxes):
        return [kind for kind, _ in boxes]

    def month(self, lines, seed):
        return self.generated(lines, seed)

    def test_a_year_of_months_through_the_window(self):
        password = self.server.password
        first = self.register(self.generated(600, 31), "janeiro.txt")
        boxes = self.window(first, ["password=%s+remember" % password, "update", "ok"])
        self.assertEqual(self.kinds(boxes), ["password", "preview", "completion"], boxes)
        self.assertIn("O DROVANTE foi atualizado", boxes[-1][1])
        loaded = self.database_.keyed_rows()
        self.assertGreater(len(loaded), 0)

        # February: a doctor renamed, one gone, one new; the password is kept now.
        lines = read(first).split(b"\r\n")[:-1]
        active = [i for i, line in enumerate(lines) if b"\tATIVO\t" in line]
        renamed, gone = active[2], active[3]
        crm, rest = lines[renamed].split(b"\t", 1)
        lines[renamed] = crm + b"\txRENOMEADO DA SILVA" + rest[rest.index(b"\t"):]
        del lines[gone]
        february = self.register(b"\r\n".join(lines) + b"\r\n" + active_line(990001, b"NOVA MEDICA"), "fevereiro.txt")
        boxes = self.window(february, ["cancel", "ok"])
        self.assertEqual(self.kinds(boxes), ["preview", "information"], boxes)
        self.assertIn("1 inclu\u00eddos, 1 renomeados, 1 exclu\u00eddos", boxes[0][1])
        self.assertIn("cancelada", boxes[1][1])
        self.assertEqual(self.database_.keyed_rows(), loaded)

        boxes = self.window(february, ["update", "ok"])
        self.assertEqual(self.kinds(boxes), ["preview", "completion"], boxes)
        after = self.database_.keyed_rows()
        renamed_key = [ids for (c, _), ids in loaded.items() if c == crm]
        self.assertIn((crm, b"Renomeado da Silva"), after)
        self.assertEqual(after[(crm, b"Renomeado da Silva")], renamed_key[0])

        # March comes as the council's ZIP; last month's file again is refused.
        archive = io.BytesIO()
        with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as f:
            f.writestr("MEDICOS.TXT", read(february) + active_line(990002, b"OUTRA MEDICA"))
        march = self.register(archive.getvalue(), "marco.zip")
        boxes = self.window(march, ["update", "ok"])
        self.assertEqual(self.kinds(boxes), ["preview", "completion"], boxes)
        self.assertEqual(len(self.database_.keyed_rows()), len(after) + 1)
        boxes = self.window(february, ["ok"])
        self.assertEqual(self.kinds(boxes), ["error"], boxes)
        self.assertIn("m\u00eas anterior", boxes[0][1])

        # A download cut short never goes in.
        cut = self.register(archive.getvalue()[:len(archive.getvalue()) // 2], "cortado.zip")
        before = self.database_.keyed_rows()
        boxes = self.window(cut, ["ok"])
        self.assertEqual(self.kinds(boxes), ["error"], boxes)
        self.assertIn("baixe", boxes[0][1].lower())
        self.assertEqual(self.database_.keyed_rows(), before)
        history = self.history()
        self.assertEqual(history.count("=== Fim da carga"), 3)

    def test_a_wrong_password_is_asked_for_again_and_a_server_down_is_said(self):
        register = self.register(self.generated(200, 5), "MEDICOS.TXT")
        boxes = self.window(register, ["password=errada", "password=%s" % self.server.password, "update", "ok"])
        self.assertEqual(self.kinds(boxes), ["password", "password-again", "preview", "completion"], boxes)
        self.assertGreater(self.database_.count(), 0)
        # Not kept: asked again the next time, and cancelled.
        boxes = self.window(register, ["cancel-password", "ok"])
        self.assertEqual(self.kinds(boxes), ["password", "information"], boxes)

        self.server.stop()
        try:
            boxes = self.window(register, ["password=%s" % self.server.password, "ok"])
        finally:
            self.server.start()
        self.assertEqual(self.kinds(boxes), ["password", "error"], boxes)
        self.assertIn("N\u00e3o foi poss\u00edvel conectar", boxes[-1][1])


if __name__ == "__main__":
    DRIVER, SECRET_SERVICE = sys.argv[4:6]
    del sys.argv[4:6]
    load_case.main()
