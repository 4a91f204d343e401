#!/usr/bin/env python3
"""A new user's first automatic edit of Brazilian Portuguese speech, in a real
X session: a fresh home, a pt-BR video opened in `mervex`, a click on
"Automático". The sheet that asks to download the recogniser appears with its
size; a click on its button downloads the model (random weights of the base
model's dimensions, the smallest the program takes, from a
server on 127.0.0.1 that sends it slowly enough for the progress to show), and
the edit goes on to its captions. Read back through the test probe; PNG
snapshots of the screen go to the snapshot folder.

Usage: speech_window.py <mervex> <mervex_tiny_whisper> <snapshot folder>
Exit status 77 (skipped) where no X server can run.
"""
import hashlib
import http.server
import os
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(__file__))
from keys_window import Session, check, failures  # noqa: E402


def serve(model):
    """A server on 127.0.0.1 that sends `model` in small slices."""
    data = open(model, "rb").read()

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            self.send_response(200)
            self.send_header("Content-Length", str(len(data)))
            self.send_header("Content-Type", "application/octet-stream")
            self.end_headers()
            for at in range(0, len(data), 2 * 2**20):
                self.wfile.write(data[at:at + 2 * 2**20])
                time.sleep(0.05)

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, hashlib.sha256(data).hexdigest()


def portuguese_video(folder):
    wav, out = os.path.join(folder, "fala.wav"), os.path.join(folder, "fala.mp4")
    subprocess.run(["espeak-ng", "-v", "pt-br", "-w", wav,
                    "Olá, pessoal. Hoje eu vou mostrar como cortar um vídeo curto. Vamos começar agora."], check=True)
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=0x336699:size=360x640:rate=30",
                    "-i", wav, "-shortest", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                    "-c:a", "aac", out], check=True)
    return out


def main():
    mervex, tool, snapshots = sys.argv[1:4]
    os.makedirs(snapshots, exist_ok=True)
    x = Session(mervex, snapshots)
    x.start_x()
    try:
        model = os.path.join(x.work, "modelo.bin")
        subprocess.run([tool, model], check=True)
        server, digest = serve(model)
        os.environ["MERVEX_SPEECH_WHISPER_ORIGIN1"] = f"http://127.0.0.1:{server.server_address[1]}/ggml-base.bin"
        os.environ["MERVEX_SPEECH_WHISPER_SHA256"] = digest
        os.environ["MERVEX_SPEECH_WHISPER_BYTES"] = str(os.path.getsize(model))
        size = f"{round(os.path.getsize(model) / 2**20)}\u00a0MB"
        os.environ["MERVEX_SPEECH_LANGUAGE"] = "pt-BR"
        # Random weights: each window heard once and briefly.
        os.environ["MERVEX_SPEECH_WHISPER_FALLBACK"] = "0"
        os.environ["MERVEX_SPEECH_WHISPER_TOKENS"] = "32"
        x.start_app(portuguese_video(x.work))
        s = x.wait(lambda s: s.get("studio") and s.get("automatico") and s.get("previewBuilt"), 60)
        if not check(s is not None, "the studio opens with the video"):
            return
        x.focus_window()
        ax, ay = s["automatico"]
        x.xdo("mousemove", str(ax), str(ay), "click", "1")

        s = x.wait(lambda s: "alert" in s, 20)
        if not check(s is not None, "\"Automático\" asks first to download the recogniser"):
            return
        text = s["alert"]["text"]
        check(f"baixa uma vez o reconhecimento de fala ({size})" in text, "the sheet says what and how much",
              f"({text})")
        check("Baixar e continuar" in s["alert"]["buttons"], "the sheet's button downloads and goes on",
              f"({list(s['alert']['buttons'])})")
        x.snapshot("speech-sheet")
        bx, by = s["alert"]["buttons"]["Baixar e continuar"]
        x.xdo("mousemove", str(bx), str(by), "click", "1")

        s = x.wait(lambda s: "%" in (s.get("busy") or ""), 20)
        check(s is not None and s["busy"].startswith("Baixando o reconhecimento de fala"),
              "the download shows its progress", f"({s and s.get('busy')})")
        x.snapshot("speech-downloading")
        s = x.wait(lambda s: not s.get("busy") and s.get("notice", "") and s["notice"].startswith("Edição automática"),
                   180)
        if not check(s is not None, "the automatic edit ends", f"({x.state().get('busy')}, {x.state().get('error')})"):
            return
        check(not s.get("error"), "without an error", f"({s.get('error')})")
        check(s["words"] > 0, "with the words heard for its captions", f"({s['notice']})")
        check("Sem legenda" not in s["notice"], "and nothing left out", f"({s['notice']})")
        installed = os.path.join(x.work, "data", "TOVIK Mervex", "fala", "ggml-base.bin")
        check(os.path.exists(installed), "the model stays in the data folder for next time")
        x.snapshot("speech-edited")
    finally:
        x.stop()
    if failures:
        sys.exit(1)
    print("speech_window: all passed")


if __name__ == "__main__":
    main()
