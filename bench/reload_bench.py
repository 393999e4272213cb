"""The monthly reload against emptying MEDICOS and loading it again, on a register of which
1 % of the lines changed since last month, embedded and through a Firebird server on
127.0.0.1 that this benchmark starts and stops; and a reload into an empty table against
a plain load. Each run starts from a copy of the same database holding last month's
doctors.

Usage: reload_bench.py MIGRAR_MEDICOS REGISTER [RUNS]
Prints the medians of RUNS runs (default 3) and their ratio, then the reload's largest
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


def main():
    cli, register = sys.argv[1:3]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    server = firebird.Server().start()
    folder = tempfile.mkdtemp(prefix="migrar-reloadbench-")
    environment = dict(os.environ, ISC_USER="SYSDBA", ISC_PASSWORD=server.password)
    try:
        month = os.path.join(folder, "this-month.txt")
        with open(month, "wb") as f:
            f.write(changed_register(register))
        empty = os.path.join(folder, "empty.sql")
        with open(empty, "w") as f:
            f.write("DELETE FROM MEDICOS;\nCOMMIT;\n")
        for name, through_server in (("embedded", False), ("server on 127.0.0.1", True)):
            where = server.data_folder() if through_server else folder
            template = Database(where, name="last-month.fdb", server=server if through_server else None)
            subprocess.run([cli, "-q", "--database", template.connection(), register], check=True, env=environment)
            blank = Database(where, name="blank.fdb", server=server if through_server else None)
            times = {"reload": [], "empty and load": [], "reload, empty table": [], "plain load": []}
            for run in range(runs):
                for route in times:
                    copy = os.path.join(where, "run.fdb")
                    shutil.copy(blank.path if "empty table" in route or route == "plain load" else template.path, copy)
                    database = Database.existing(where, "run.fdb", server=server if through_server else None)
                    if route == "reload" or route == "reload, empty table":
                        commands = [[cli, "-q", "--database", database.connection(), "--replace", month]]
                    elif route == "plain load":
                        commands = [[cli, "-q", "--database", database.connection(), month]]
                    else:
                        commands = [[firebird.ISQL, "-q"] + database.credentials() + ["-i", empty, database.connection()],
                                    [cli, "-q", "--database", database.connection(), month]]
                    times[route].append(timed(commands, environment))
                    os.remove(copy)
            median = {route: statistics.median(seconds) for route, seconds in times.items()}
            print("%-20s reload %6.2f s   emptying and loading again %6.2f s   %4.1f x faster" %
                  (name, median["reload"], median["empty and load"], median["empty and load"] / median["reload"]))
            print("%-20s into an empty table: reload %6.2f s   plain load %6.2f s   ratio %4.2f" %
                  (name, median["reload, empty table"], median["plain load"],
                   median["reload, empty table"] / median["plain load"]))
        # The program's own memory, with the database's engine in the server.
        report = os.path.join(folder, "time.txt")
        copy = os.path.join(server.data_folder(), "run.fdb")
        shutil.copy(os.path.join(server.data_folder(), "last-month.fdb"), copy)
        database = Database.existing(server.data_folder(), "run.fdb", server=server)
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report, cli, "-q", "--database", database.connection(),
                        "--replace", month], check=True, env=environment, stdout=subprocess.DEVNULL)
        with open(report) as f:
            print("reload through the server, largest resident set: %d KiB" % int(f.read().split()[-1]))
    finally:
        server.remove()
        shutil.rmtree(folder, True)


if __name__ == "__main__":
    main()
