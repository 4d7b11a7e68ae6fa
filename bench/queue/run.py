"""Queue benchmark driver (see run.sh)."""
import filecmp
import os
import shutil
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from ftpbench import (PASSWORD, USER, make_certificate, make_fixture, measure,  # noqa: E402
                      start_vsftpd, tls_settings, wanted)

CLI = os.path.abspath(sys.argv[1])
REPS = int(os.environ.get("REPS", "3"))
SIZE_MB = int(os.environ.get("SIZE_MB", "1024"))
SMALL = int(os.environ.get("SMALL", "1000"))
TLS = os.environ.get("TLS", "0") == "1"
# Comma-separated substrings of row names; empty runs every row.
ONLY = [c for c in os.environ.get("CASES", "").split(",") if c]
# The same for tool names ("tovrel,lftp -P3" leaves out the slow lftp -P1).
TOOLS = [t for t in os.environ.get("TOOLS", "").split(",") if t]


def trust_always(config, port, cert):
    """Stores the self-signed certificate as trusted always, as a user of the
    program would after its question, so every connection runs the check."""
    text = subprocess.run(["openssl", "x509", "-in", cert, "-noout", "-fingerprint", "-sha256"], check=True,
                          capture_output=True, text=True).stdout
    fingerprint = text.strip().split("=", 1)[1]
    folder = os.path.join(config, "Tovrel FTP")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "TrustedCertificates.xml"), "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<TrustedCertificates>\n'
                f'  <Certificate Host="127.0.0.1" Port="{port}" Fingerprint="{fingerprint}" '
                'Subject="CN=127.0.0.1" DateTrusted="2026-01-01T00:00:00Z"/>\n</TrustedCertificates>\n')


def main():
    work, root, local = make_fixture("tovrel-bench-queue-", SIZE_MB, SMALL, small_local=True)
    config = os.path.join(work, "config")
    os.makedirs(config)
    extra = ""
    if TLS:
        certificate = make_certificate(work)
        extra = tls_settings(*certificate, "require_ssl_reuse=NO", "ssl_ciphers=HIGH")
    server, port = start_vsftpd(root, work, extra=extra)
    if TLS:
        trust_always(config, port, certificate[0])

    base = f"ftp://{USER}:{PASSWORD}@127.0.0.1:{port}"
    env = dict(os.environ, XDG_CONFIG_HOME=config, HOME=work)
    queue = os.path.join(work, "queue.xml")
    out = os.path.join(work, "out")
    tls_add = ["--tls"] if TLS else []
    lftp_tls = "set ftp:ssl-force true; set ftp:ssl-protect-data true; set ssl:verify-certificate no;" if TLS else ""
    lftp_open = (f"{lftp_tls} set ftp:passive-mode on; set xfer:clobber on; "
                 f"open -u {USER},{PASSWORD} -p {port} 127.0.0.1;")
    curl_tls = ["--ssl-reqd", "-k"] if TLS else []

    def lftp(script):
        return ["lftp", "-c", lftp_open + " " + script]

    def clean():
        shutil.rmtree(out, ignore_errors=True)
        os.makedirs(out)
        shutil.rmtree(os.path.join(root, "upload"), ignore_errors=True)
        os.makedirs(os.path.join(root, "upload"))
        shutil.chown(os.path.join(root, "upload"), USER)
        if os.path.exists(queue):
            os.remove(queue)

    def queue_case(*add):
        # Filling the queue file is set-up; only "queue run" is timed.
        def prepare():
            subprocess.run([CLI, "queue", "add", queue, *tls_add, *add], check=True, env=env,
                           stdout=subprocess.DEVNULL)
        return prepare, [CLI, "queue", "run", queue, "--max", "3", "--exists", "overwrite"]

    small_cases = {
        f"{SMALL} x 4 KiB download": {
            "tovrel -3": queue_case("--get", f"{base}/small/", out),
            "lftp -P3": (None, lftp(f"mirror -P 3 small {out}/small")),
            "lftp -P1": (None, lftp(f"mirror -P 1 small {out}/small")),
        },
        f"{SMALL} x 4 KiB upload": {
            "tovrel -3": queue_case("--put", os.path.join(local, "small"), f"{base}/upload/"),
            "lftp -P3": (None, lftp(f"mirror -R -P 3 {local}/small upload/small")),
            "lftp -P1": (None, lftp(f"mirror -R -P 1 {local}/small upload/small")),
        },
    }
    big_cases = {
        f"{SIZE_MB} MiB download": {
            "tovrel": queue_case("--get", f"{base}/big.bin", out),
            "curl": (None, ["curl", "-s", *curl_tls, "-o", f"{out}/big.bin", f"{base}/big.bin"]),
            "lftp": (None, lftp(f"get big.bin -o {out}/big.bin")),
        },
        f"{SIZE_MB} MiB upload": {
            "tovrel": queue_case("--put", os.path.join(local, "up.bin"), f"{base}/upload/"),
            "curl": (None, ["curl", "-s", *curl_tls, "-T", os.path.join(local, "up.bin"), f"{base}/upload/up.bin"]),
            "lftp": (None, lftp(f"put {local}/up.bin -o upload/up.bin")),
        },
    }
    cases = {case: {tool: run for tool, run in tools.items() if wanted(tool, TOOLS)}
             for case, tools in {**small_cases, **big_cases}.items() if wanted(case, ONLY)}

    def check(case):
        # A fast run that left files short or missing would be no result.
        small, download = "4 KiB" in case, "download" in case
        source, target = (root, out) if download else (local, os.path.join(root, "upload"))
        name = "small" if small else "big.bin" if download else "up.bin"
        got, want = os.path.join(target, name), os.path.join(source, name)
        if small:
            names = sorted(os.listdir(want))
            same = sorted(os.listdir(got)) == names and all(
                filecmp.cmp(os.path.join(got, n), os.path.join(want, n), shallow=False) for n in names)
        else:
            same = filecmp.cmp(got, want, shallow=False)
        if not same:
            raise SystemExit(f"{case}: the transferred files differ from the originals")
    results = {}
    try:
        for case, tools in cases.items():
            runs = list(tools.items())
            for rep in range(REPS):
                # Each tool takes each place in turn: whoever runs first after
                # a large delete pays more for fresh page-cache pages.
                for tool, (prepare, cmd) in runs[rep % len(runs):] + runs[:rep % len(runs)]:
                    clean()
                    if prepare:
                        prepare()
                    results.setdefault((case, tool), []).append(measure(cmd, env))
                    check(case)
    finally:
        server.terminate()
        server.wait()
        shutil.rmtree(work, ignore_errors=True)

    print(f"REPS={REPS} SIZE_MB={SIZE_MB} SMALL={SMALL} TLS={int(TLS)} (medians)")
    print(f"{'case':22} {'tool':9} {'seconds':>8} {'rate':>12} {'CPU s':>7} {'ratio':>24}")
    for case, tools in cases.items():
        med = {t: (statistics.median(r[0] for r in results[(case, t)]),
                   statistics.median(r[1] for r in results[(case, t)])) for t in tools}
        small = "4 KiB" in case
        peers = [t for t in tools if not t.startswith("tovrel")]
        for tool in tools:
            wall, cpu = med[tool]
            rate = f"{SMALL / wall:8.0f} f/s" if small else f"{SIZE_MB / wall:7.1f} MB/s"
            ratio = ""
            if tool.startswith("tovrel") and peers:
                if small:
                    ratio = " ".join(f"{med[p][0] / wall:.2f}x {p}" for p in peers)
                else:
                    best = min(peers, key=lambda p: med[p][0])
                    ratio = f"{med[best][0] / wall:.2f}x {best} (faster)"
            print(f"{case:22} {tool:9} {wall:8.2f} {rate:>12} {cpu:7.2f} {ratio:>24}")


if __name__ == "__main__":
    main()
