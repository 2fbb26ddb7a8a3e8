"""quarn against curl fetching the same component over HTTPS from 127.0.0.1 with the same
trust, three ways of trusting a private CA; and `add form`, which brings button and input,
against one curl fetching the three files. Prints Markdown for bench/README.md.

Usage: https_loopback.py QUARN [ROUNDS [RUNS]]   (default 10 rounds of 20 runs per command)

The CA and the server's certificate are made with openssl for the run; the server is
serve_registry.py over TLS. Each command is started through `env`, which sets the
variables of its case (both programs pay for that one exec), and hyperfine -N times it
after an untimed reset of the project directory. The rounds are pooled, as in run.sh. The
case "system store" runs both programs in a private mount namespace (unshare -m, root only)
over whose /etc/ssl/certs a copy of the system's store is mounted, the CA added to it as
update-ca-certificates adds one (the bundle and a hashed link), so neither reads a variable;
it is left out where namespaces are not available. Beside it, for reference, quarn told by
SSL_CERT_DIR to verify from that directory, which it then does without checking first that
the directory mirrors the bundle. The packages that `add form` installs go to a stand-in
npm (a shell script that exits 0), whose start quarn pays. The load average is printed with
the figures.

Needs Linux with hyperfine, curl, openssl and python3.
"""

import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))
from quarn_testing import clean_env, write_config  # noqa: E402
from namespace_testing import mount_namespace_unavailable, quote  # noqa: E402
from tls_testing import SYSTEM_STORE, Certificates, system_store_copy  # noqa: E402

# form and the two components it imports, which quarn adds with it.
FORM = ("form", "button", "input")
TRUST_VARIABLES = ("CURL_CA_BUNDLE", "SSL_CERT_FILE", "SSL_CERT_DIR", "NODE_EXTRA_CA_CERTS",
                   "NETRC", "QUARN_REGISTRY_TOKEN")


def start_server(work, certificates):
    registry = os.path.join(work, "registry")
    os.makedirs(os.path.join(registry, "ui"))
    served = {}
    for name in ("card",) + FORM:
        with open(os.path.join(ROOT, "src", "assets", "templates", "ui", name + ".tsx"),
                  "rb") as f:
            served[name] = b"// served by the bench registry over HTTPS\n" + f.read()
        with open(os.path.join(registry, "ui", name + ".tsx"), "wb") as f:
            f.write(served[name])
    port_file = os.path.join(work, "port")
    server = subprocess.Popen([sys.executable, os.path.join(ROOT, "bench", "serve_registry.py"),
                               registry, port_file, certificates.path("server.pem"),
                               certificates.path("server.key")])
    for _ in range(200):
        if os.path.exists(port_file):
            break
        time.sleep(0.05)
    else:
        server.kill()
        sys.exit("bench: the HTTPS registry did not start")
    with open(port_file) as f:
        return server, "https://127.0.0.1:%s" % f.read().strip(), served


def cases(certificates):
    """(name, quarn's variables, curl's variables, in the namespace whose system store
    holds the CA, goal: quarn's median over curl's at most or None, quarn's variables for a
    reference row or None, the components fetched). Each pair trusts the same certificates."""
    ca, bundle = certificates.path("ca.pem"), certificates.path("bundle.pem")
    return [
        ("SSL_CERT_FILE names the CA", {"SSL_CERT_FILE": ca}, {"SSL_CERT_FILE": ca}, False,
         1.1, None, ("card",)),
        # quarn adds the CA beside the system's store; curl reads a file that holds the
        # system's bundle and the CA, which is what it needs for the same trust.
        ("NODE_EXTRA_CA_CERTS beside the system store", {"NODE_EXTRA_CA_CERTS": ca},
         {"CURL_CA_BUNDLE": bundle}, False, 0.5, None, ("card",)),
        # The reference: quarn told to verify from the directory, which it then does without
        # first checking that the directory mirrors the bundle (the same trust here).
        ("system store holding the CA", {}, {}, True, 0.5, {"SSL_CERT_DIR": SYSTEM_STORE},
         ("card",)),
        # Three requests in one run: quarn makes a connection for each, curl one for all.
        ("form and the two it brings, system store holding the CA", {}, {}, True, None, None,
         FORM),
    ]


def load_average():
    with open("/proc/loadavg") as f:
        return float(f.read().split()[0])


def machine():
    """The processor, the number of cores, libcurl and its TLS library, as curl reports them."""
    with open("/proc/cpuinfo") as f:
        model = next((line.split(":", 1)[1].strip() for line in f
                      if line.startswith("model name")), "unknown processor")
    libraries = subprocess.run(["curl", "--version"], capture_output=True,
                               text=True).stdout.split()
    return "%s, %d cores, %s" % (model, os.cpu_count(),
                                 " ".join(libraries[3:5]))


def command(program_words, variables):
    return " ".join(["env"] + ["%s=%s" % item for item in variables.items()] + program_words)


def check(project, words, expected, env, namespace_script):
    """Runs the command once and fails the bench unless it wrote `expected`, {path: bytes}."""
    subprocess.run(["sh", "-c", "rm -rf components *.tsx"], cwd=project, check=True)
    argv = words.split()
    if namespace_script:
        argv = ["unshare", "--mount", "--propagation", "private", "sh", "-e", "-c",
                namespace_script + "exec " + words]
    subprocess.run(argv, cwd=project, env=env, stdout=subprocess.DEVNULL, check=True)
    for path, text in expected.items():
        with open(os.path.join(project, path), "rb") as f:
            if f.read() != text:
                sys.exit("bench: '%s' did not write what the registry serves" % words)


def main():
    quarn = os.path.abspath(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 20
    for tool in ("hyperfine", "curl", "openssl"):
        if shutil.which(tool) is None:
            sys.exit("bench: %s is missing" % tool)
    work = tempfile.mkdtemp(prefix="quarn-bench-https-")
    server = None
    try:
        certificates = Certificates(work)
        server, url, served = start_server(work, certificates)
        project = os.path.join(work, "project")
        os.makedirs(os.path.join(work, "home"))
        os.makedirs(project)
        write_config(project, registry_url=url)
        # The packages of button go to a stand-in npm: the package manager is not timed.
        stand_in = os.path.join(work, "bin")
        os.makedirs(stand_in)
        with open(os.path.join(stand_in, "npm"), "w") as f:
            f.write("#!/bin/sh\nexit 0\n")
        os.chmod(os.path.join(stand_in, "npm"), 0o755)
        env = clean_env(NO_COLOR="1", HOME=os.path.join(work, "home"))
        env["PATH"] = stand_in + os.pathsep + env.get("PATH", os.defpath)
        for name in TRUST_VARIABLES:
            env.pop(name, None)
        namespace_reason = mount_namespace_unavailable()
        store = system_store_copy(os.path.join(work, "store"), ca=certificates.path("ca.pem"))
        namespace = "mount --bind %s %s\n" % (quote(store), quote(SYSTEM_STORE))
        reset = os.path.join(work, "reset")
        with open(reset, "w") as f:
            f.write("#!/bin/sh\ncd %s && rm -rf components *.tsx\n" % quote(project))
        os.chmod(reset, 0o755)

        plan = []  # (case, [(label, command)], namespace script or "")
        goals = {}
        for (name, quarn_variables, curl_variables, in_namespace, goal, reference,
             fetched) in cases(certificates):
            goals[name] = goal
            if in_namespace and namespace_reason:
                print("Left out, %s: %s.\n" % (name, namespace_reason))
                continue
            script = namespace if in_namespace else ""
            added = {"components/quarn/%s.tsx" % item: served[item] for item in fetched}
            downloaded = {"%s.tsx" % item: served[item] for item in fetched}
            quarn_command = command([quarn, "add", fetched[0]], quarn_variables)
            curl_command = command(["curl", "-s"] + [
                word for item in fetched
                for word in ("-o", "%s.tsx" % item, "%s/ui/%s.tsx" % (url, item))],
                curl_variables)
            check(project, quarn_command, added, env, script)
            check(project, curl_command, downloaded, env, script)
            commands = [("quarn add %s, %s" % (fetched[0], name), quarn_command),
                        ("curl -s -o, " + name, curl_command)]
            if reference is not None:
                reference_command = command([quarn, "add", fetched[0]], reference)
                check(project, reference_command, added, env, script)
                commands.append(("quarn add %s, %s, %s" % (
                    fetched[0], name, " ".join("%s=%s" % item for item in reference.items())),
                    reference_command))
            plan.append((name, commands, script))

        times = {}
        cpu = {}  # label: [(mean user + system time in ms, runs)] per round
        loads = []  # the 1-minute load average as each round starts, and at the end
        for round_number in range(rounds):
            loads.append(load_average())
            print("round %d (load average %.2f)" % (round_number + 1, loads[-1]),
                  file=sys.stderr)
            for name, commands, script in plan:
                export = os.path.join(work, "times.json")
                argv = ["hyperfine", "-N", "--style", "none", "--warmup", "3", "--runs",
                        str(runs), "--prepare", reset, "--export-json", export]
                # Every other round in the opposite order, so that drift hits both alike.
                ordered = commands if round_number % 2 == 0 else commands[::-1]
                for label, words in ordered:
                    argv += ["-n", label, words]
                if script:
                    argv = ["unshare", "--mount", "--propagation", "private", "sh", "-e", "-c",
                            script + "exec " + " ".join(quote(word) for word in argv)]
                subprocess.run(argv, cwd=project, env=env, stdout=subprocess.DEVNULL, check=True)
                with open(export) as f:
                    for result in json.load(f)["results"]:
                        times.setdefault(result["command"], []).extend(
                            t * 1000 for t in result["times"])
                        cpu.setdefault(result["command"], []).append(
                            ((result["user"] + result["system"]) * 1000, len(result["times"])))

        loads.append(load_average())
        print("Load average (1 minute) as each round started and at the end: %.2f to %.2f, "
              "median %.2f; %s.\n" % (min(loads), max(loads), statistics.median(loads),
                                     machine()))
        print("| Command | Median | Mean ± σ | Min | CPU (user + system) | Runs |")
        print("|---|---:|---:|---:|---:|---:|")
        median, cpu_mean = {}, {}
        for name, commands, _ in plan:
            for label, _ in commands:
                samples = times[label]
                median[label] = statistics.median(samples)
                cpu_mean[label] = (sum(ms * n for ms, n in cpu[label]) /
                                   sum(n for _, n in cpu[label]))
                print("| `%s` | %.2f ms | %.2f ± %.2f ms | %.2f ms | %.2f ms | %d |" % (
                    label, median[label], statistics.mean(samples), statistics.stdev(samples),
                    min(samples), cpu_mean[label], len(samples)))
        # The wall time waits on the server and on every other process of the machine; the
        # processor time the program itself spent is the steadier figure on a busy one.
        print("\n| quarn / curl | Ratio of medians | Goal | Met | Ratio of CPU times |")
        print("|---|---:|---:|---|---:|")
        for name, commands, _ in plan:
            quarn_label, curl_label = commands[0][0], commands[1][0]
            ratio = median[quarn_label] / median[curl_label]
            goal = goals[name]
            print("| %s | %.2f | %s | %s | %.2f |" % (
                name, ratio, "—" if goal is None else "≤ %.1f" % goal,
                "—" if goal is None else "yes" if ratio <= goal else "no",
                cpu_mean[quarn_label] / cpu_mean[curl_label]))
            for label, _ in commands[2:]:
                print("| %s (reference) | %.2f | — | — | %.2f |" % (
                    label.split(", ", 1)[1], median[label] / median[curl_label],
                    cpu_mean[label] / cpu_mean[curl_label]))
    finally:
        if server is not None:
            server.kill()
            server.wait()
        shutil.rmtree(work, True)


if __name__ == "__main__":
    main()
