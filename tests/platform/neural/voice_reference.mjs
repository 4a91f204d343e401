// Computes the voice probabilities that voice_model_test.cpp holds, with the
// ONNX runtime that the npm packages carrying the network use:
//
//   npm install --ignore-scripts onnxruntime-node@1.22.0
//   node voice_reference.mjs /path/to/silero_vad_v5.onnx
//
// Inputs, 16 kHz mono: the first 3 s of pocketsphinx-testdata's goforward.raw
// (s16le) and 3 s of made music (the formula below, repeated in the test).
// Chunks of 512 samples, each preceded by the 64 samples before it (zeros
// at the start), the state carried from chunk to chunk.
import * as ort from 'onnxruntime-node';
import { readFileSync } from 'node:fs';

function goforward() {
  const bytes = readFileSync('/usr/share/pocketsphinx/test/data/goforward.raw');
  const n = Math.min(48000, bytes.length >> 1);
  const out = new Float32Array(n);
  for (let i = 0; i < n; ++i) out[i] = bytes.readInt16LE(2 * i) / 32768;
  return out;
}

// Three chords of saw-like partials and a noise drum every 0.25 s; the
// noise is a 32-bit linear congruential sequence, so both sides agree.
function music() {
  const out = new Float32Array(48000);
  const chords = [[220, 277.18, 329.63], [196, 246.94, 293.66], [174.61, 220, 261.63]];
  let seed = 12345;
  for (let i = 0; i < out.length; ++i) {
    const t = i / 16000;
    const chord = chords[Math.floor(t) % 3];
    let v = 0;
    for (const f of chord) for (let k = 1; k <= 4; ++k) v += Math.sin(2 * Math.PI * f * k * t) / (k * 8);
    seed = (Math.imul(seed, 1664525) + 1013904223) >>> 0;
    const noise = seed / 4294967296 * 2 - 1;
    const beat = (i % 4000) / 16000;
    v += noise * 0.5 * Math.exp(-beat * 40);
    out[i] = Math.fround(v * 0.3);
  }
  return out;
}

async function probabilities(session, samples) {
  let state = new ort.Tensor('float32', new Float32Array(256), [2, 1, 128]);
  const sr = new ort.Tensor('int64', BigInt64Array.from([16000n]), []);
  const context = new Float32Array(64);
  const out = [];
  for (let at = 0; at + 512 <= samples.length; at += 512) {
    const input = new Float32Array(576);
    input.set(context, 0);
    input.set(samples.subarray(at, at + 512), 64);
    context.set(input.subarray(512, 576));
    const r = await session.run({ input: new ort.Tensor('float32', input, [1, 576]), state, sr });
    state = r.stateN;
    out.push(r.output.data[0]);
  }
  return out;
}

const session = await ort.InferenceSession.create(process.argv[2]);
for (const [name, samples] of [['goforward', goforward()], ['music', music()]]) {
  const p = await probabilities(session, samples);
  console.log(`${name}: ${p.map((v) => v.toFixed(5)).join(', ')}`);
}
