"""The monthly reload, on last month's table of a 1,000,000-line register:

- a register that changed in nothing, against MEDICOS read whole by a plain SELECT (the
  floor: `table_fetch`) plus the register's own conversion (`migrar-medicos -q`);
- a register in which one line in a hundred changed its doctor's name (a rename: the row
  keeps its key and takes the new name), against emptying MEDICOS and loading it again;

on the clinic's schema (a key from a generator and a trigger, appointments referring to
MEDICOS) and on a table without a key, embedded and through a Firebird server on
127.0.0.1 that this benchmark starts and stops; forced writes on (Firebird's default), and
off for the 1 % reload, which shows what of it is the disk's. Each run starts from a copy
of the same database.

Usage: reload_bench.py MIGRAR_MEDICOS TABLE_FETCH REGISTER [RUNS]
Prints the medians of RUNS runs (default 3) and their ratios, then the reload's largest
resident set through the server.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "database"))
import firebird  # noqa: E402
from firebird import Database  # noqa: E402


def changed_register(register, share=100):
    """`register` with the name of one line in `share` changed."""
    with open(register, "rb") as f:
        lines = f.read().split(b"\r\n")
    for i in range(0, len(lines) - 1, share):
        fields = lines[i].split(b"\t")
        if len(fields) > 2:
            fields[1] = fields[1][:1] + b"NOME MUDADO " + fields[1][1:]
            lines[i] = b"\t".join(fields)
    return b"\r\n".join(lines)


def timed(commands, environment):
    start = time.monotonic()
    for command in commands:
        subprocess.run(command, check=True, env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    return time.monotonic() - start


class Bench:
    def __init__(self, cli, fetch, register, runs):
        self.cli, self.fetch, self.register, self.runs = cli, fetch, register, runs
        self.server = firebird.Server().start()
        self.folder = tempfile.mkdtemp(prefix="migrar-reloadbench-")
        self.month = os.path.join(self.folder, "this-month.txt")
        with open(self.month, "wb") as f:
            f.write(changed_register(register))
        self.empty = os.path.join(self.folder, "empty.sql")
        with open(self.empty, "w") as f:
            f.write("DELETE FROM MEDICOS;\nCOMMIT;\n")

    def environment(self):
        # Each load records itself in its own home's history: no run sees another's.
        home = tempfile.mkdtemp(dir=self.folder)
        os.mkdir(os.path.join(home, "Drovante"))
        return dict(os.environ, ISC_USER="SYSDBA", ISC_PASSWORD=self.server.password, HOME=home)

    def copy(self, template, through_server, forced_writes=True):
        where = os.path.dirname(template.path)
        copy = os.path.join(where, "run.fdb")
        shutil.copy(template.path, copy)
        database = Database.existing(where, "run.fdb", server=self.server if through_server else None)
        if not forced_writes:
            subprocess.run(["gfix", "-write", "async"] + database.credentials() + [database.connection()],
                           check=True, env=self.environment())
        return database

    def routes(self, template, through_server):
        reload = lambda db, register: [[self.cli, "-q", "--database", db.connection(), "--replace", register]]
        return {
            "table read whole (plain SELECT)": (True, lambda db: [[self.fetch, db.connection()]]),
            "register's conversion (-q)": (True, lambda db: [[self.cli, "-q", "-o", "/dev/null", self.register]]),
            "reload, nothing changed": (True, lambda db: reload(db, self.register)),
            "reload, 1 % changed": (True, lambda db: reload(db, self.month)),
            "reload, 1 % changed, forced writes off": (False, lambda db: reload(db, self.month)),
            "emptying and loading again": (True, lambda db: [
                [firebird.ISQL, "-q"] + db.credentials() + ["-i", self.empty, db.connection()],
                [self.cli, "-q", "--database", db.connection(), self.month]]),
        }

    def measure(self, schema, through_server):
        where = self.server.data_folder() if through_server else self.folder
        server = self.server if through_server else None
        template = Database(where, name="last-month.fdb", server=server, clinic=schema == "clinic")
        subprocess.run([self.cli, "-q", "--database", template.connection(), self.register], check=True,
                       env=self.environment())
        times = {}
        for _ in range(self.runs):
            for route, (forced, commands) in self.routes(template, through_server).items():
                database = self.copy(template, through_server, forced)
                times.setdefault(route, []).append(timed(commands(database), self.environment()))
                os.remove(database.path)
        os.remove(template.path)
        return {route: statistics.median(seconds) for route, seconds in times.items()}

    def report(self):
        for schema in ("clinic", "plain"):
            for name, through_server in (("embedded", False), ("server on 127.0.0.1", True)):
                m = self.measure(schema, through_server)
                floor = m["table read whole (plain SELECT)"] + m["register's conversion (-q)"]
                print("%s schema, %s:" % (schema, name))
                for route, seconds in m.items():
                    print("  %-42s %7.2f s" % (route, seconds))
                print("  unchanged reload / (plain SELECT + conversion): %.2f (target at most 1.15)" %
                      (m["reload, nothing changed"] / floor))
                print("  emptying and loading again / 1 %% reload: %.2f (target at least %s)" %
                      (m["emptying and loading again"] / m["reload, 1 % changed"], "3" if schema == "clinic" else "2"))
                print("  1 %% reload, forced writes on / off: %.2f" %
                      (m["reload, 1 % changed"] / m["reload, 1 % changed, forced writes off"]))

    def memory(self):
        where = self.server.data_folder()
        template = Database(where, name="memory.fdb", server=self.server, clinic=True)
        subprocess.run([self.cli, "-q", "--database", template.connection(), self.register], check=True,
                       env=self.environment())
        report = os.path.join(self.folder, "time.txt")
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report, self.cli, "-q", "--database",
                        template.connection(), "--replace", self.month], check=True, env=self.environment(),
                       stdout=subprocess.DEVNULL)
        with open(report) as f:
            print("reload through the server, largest resident set: %d KiB" % int(f.read().split()[-1]))

    def close(self):
        self.server.remove()
        shutil.rmtree(self.folder, True)


def main():
    cli, fetch, register = sys.argv[1:4]
    runs = int(sys.argv[4]) if len(sys.argv) > 4 else 3
    bench = Bench(cli, fetch, register, runs)
    try:
        bench.report()
        bench.memory()
    finally:
        bench.close()


if __name__ == "__main__":
    main()
