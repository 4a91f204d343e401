// The motion page: one self-contained document whose script builds every
// element from the data constant D and publishes window.__tovikSeek. Each
// frame is a pure function of the time it is sought to, so recordings are
// repeatable. Texts enter only as text nodes (never as markup); the page
// loads nothing from outside, and its policy forbids it anyway.
#include "motion/motion.h"

namespace tovik::Motion {

namespace {

// Layout runs downward through the shared y: kicker and titleLine place their element there,
// measure it once fit has shrunk it and move y on, while chips steps by 120 u, so builders must
// run in display order. Animations of one property on one element must be added in order of start:
// seek skips an entry that has not started if an earlier one already set the property, and
// otherwise the latest entry wins. Lengths scale with u, the window's shorter side over 1080: a
// 1080 by 1920 window gives 1px, or 0.8px when split.
constexpr const char* kPage = R"PAGE(<!DOCTYPE html>
<html><head><meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; style-src 'unsafe-inline'; script-src 'unsafe-inline'; img-src data:; font-src data:">
<style>
*{box-sizing:border-box;margin:0;padding:0}
html,body{/*TAMANHO*/;background:transparent;overflow:hidden}
body{font-family:"Montserrat","Avenir Next","Helvetica Neue",sans-serif;font-weight:800;-webkit-font-smoothing:antialiased;text-transform:uppercase}
.night{--bg:radial-gradient(ellipse 130% 75% at 50% 14%,#21439a 0%,#0c1a40 50%,#050b1d 100%);--grid:rgba(255,255,255,.035);--fg:#fff;--ac:#9fc0ff;--chip:rgba(255,255,255,.07);--chipb:rgba(160,190,255,.28);--hib:#fff;--hif:#0b1636;--kb:rgba(160,190,255,.6);--kf:#d6e4ff;--glow:rgba(110,160,255,.95);--frame:rgba(150,190,255,.9);--cut:#0b1636}
.light{--bg:linear-gradient(180deg,#f6f8fd,#e8edf8);--grid:rgba(20,40,90,.07);--fg:#0b1636;--ac:#1d4ed8;--chip:#fff;--chipb:rgba(11,22,54,.16);--hib:#0b1636;--hif:#fff;--kb:#0b1636;--kf:#0b1636;--glow:rgba(40,90,220,.8);--frame:rgba(29,78,216,.85);--cut:#fff}
.black{--bg:radial-gradient(ellipse 130% 75% at 50% 14%,#2a2a2a 0%,#0c0c0c 55%,#000 100%);--grid:rgba(255,255,255,.03);--fg:#fff;--ac:#ffd400;--chip:rgba(255,255,255,.07);--chipb:rgba(255,255,255,.2);--hib:#ffd400;--hif:#111;--kb:rgba(255,255,255,.5);--kf:#eee;--glow:rgba(255,212,0,.9);--frame:rgba(255,212,0,.85);--cut:#111}
.stage,.card{position:absolute;inset:0}
.bg{position:absolute;inset:0;background:var(--bg)}
.bg::after{content:"";position:absolute;inset:0;background-image:linear-gradient(var(--grid) 1px,transparent 1px),linear-gradient(90deg,var(--grid) 1px,transparent 1px);background-size:calc(64*var(--u)) calc(64*var(--u))}
.frame{position:absolute;border:calc(4*var(--u)) solid var(--frame);box-shadow:0 0 calc(30*var(--u)) var(--glow),inset 0 0 calc(18*var(--u)) var(--glow)}
.line{position:absolute;left:0;top:0;width:100%;height:calc(5*var(--u));margin-top:calc(-2.5*var(--u));background:linear-gradient(90deg,transparent,#fff 18%,#fff 82%,transparent);box-shadow:0 0 calc(26*var(--u)) calc(8*var(--u)) var(--glow)}
.kicker{position:absolute;display:inline-flex;align-items:center;gap:calc(12*var(--u));padding:calc(10*var(--u)) calc(26*var(--u));border:calc(2.5*var(--u)) solid var(--kb);border-radius:999px;color:var(--kf);font-size:calc(26*var(--u));letter-spacing:.14em;white-space:nowrap}
.kicker::before{content:"";flex:none;width:calc(11*var(--u));height:calc(11*var(--u));border-radius:50%;background:var(--ac)}
.t{position:absolute;font-size:calc(104*var(--u));line-height:1.04;letter-spacing:-.01em;color:var(--fg);white-space:nowrap}
.ac{color:var(--ac)}
.chip{position:absolute;display:flex;align-items:center;gap:calc(22*var(--u));height:calc(98*var(--u));padding:0 calc(30*var(--u));border-radius:calc(22*var(--u));background:var(--chip);border:calc(2.5*var(--u)) solid var(--chipb);color:var(--fg);font-size:calc(40*var(--u));white-space:nowrap;overflow:hidden}
.hi{--cut:var(--hib);position:absolute;inset:0;display:flex;align-items:center;gap:calc(22*var(--u));padding:0 calc(30*var(--u));background:var(--hib);color:var(--hif)}
.ico{flex:none;width:calc(46*var(--u));height:calc(46*var(--u))}
.num{flex:none;width:calc(48*var(--u));height:calc(48*var(--u));border-radius:50%;background:currentColor;display:flex;align-items:center;justify-content:center}
.num span{color:var(--cut);font-size:calc(28*var(--u))}
.big{display:inline-flex;align-items:center;justify-content:center;border-radius:50%;background:var(--fg);color:var(--cut);width:calc(104*var(--u));height:calc(104*var(--u));margin-right:calc(22*var(--u));font-size:calc(70*var(--u));vertical-align:middle}
.qbox{position:absolute;border:calc(2.5*var(--u)) solid var(--chipb);background:var(--chip);border-radius:calc(28*var(--u));padding:calc(44*var(--u)) calc(46*var(--u))}
.qmark{font-size:calc(90*var(--u));line-height:.6;color:var(--ac);font-family:Georgia,serif}
.q{display:block;margin-top:calc(24*var(--u));font-size:calc(54*var(--u));font-weight:700;line-height:1.28;text-transform:none;color:var(--fg)}
.stamp{position:absolute;padding:calc(16*var(--u)) calc(32*var(--u));border-radius:calc(14*var(--u));background:var(--hib);color:var(--hif);font-size:calc(36*var(--u));letter-spacing:.06em;white-space:nowrap}
.stat{position:absolute;display:flex;align-items:center;gap:calc(26*var(--u));padding:calc(26*var(--u)) calc(40*var(--u));border-radius:calc(26*var(--u));background:#fff;color:#0b1636;border:calc(2.5*var(--u)) solid rgba(11,22,54,.15);box-shadow:0 calc(16*var(--u)) calc(40*var(--u)) rgba(0,0,0,.25)}
.stat .p{display:block;font-size:calc(26*var(--u));letter-spacing:.14em;color:#1d4ed8}
.stat .n{font-size:calc(110*var(--u));line-height:1}
.stat .s{font-size:calc(44*var(--u));margin-left:calc(10*var(--u))}
.cta{position:absolute;left:0;width:100%;display:flex;flex-direction:column;align-items:center;gap:calc(22*var(--u))}
.cta .k{font-size:calc(34*var(--u));color:#fff;letter-spacing:.16em;text-shadow:0 calc(4*var(--u)) calc(16*var(--u)) rgba(0,0,0,.6)}
.cta .b{display:flex;align-items:center;gap:calc(20*var(--u));padding:calc(28*var(--u)) calc(56*var(--u));border-radius:999px;background:#fff;color:#0b1636;font-size:calc(52*var(--u));box-shadow:0 calc(18*var(--u)) calc(50*var(--u)) rgba(0,0,0,.45)}
</style></head><body><script>
"use strict";
const D = /*DADOS*/{};
const W = window.innerWidth, H = window.innerHeight;
const split = !!D.split;
const u = Math.min(W, H) / 1080 * (split ? 0.8 : 1);
document.documentElement.style.setProperty("--u", u + "px");
document.body.className = typeof D.theme === "string" ? D.theme : "night";
if (typeof D.accent === "string" && /^#[0-9A-Fa-f]{6}$/.test(D.accent)) document.body.style.setProperty("--ac", D.accent);

const EASE = {
  out: p => 1 - Math.pow(1 - p, 3),
  inout: p => p < 0.5 ? 4 * p * p * p : 1 - Math.pow(-2 * p + 2, 3) / 2,
  back: p => 1 + 2.7 * Math.pow(p - 1, 3) + 1.7 * Math.pow(p - 1, 2),
  lin: p => p
};
const ANIMS = [];
function anim(el, start, length, props, ease) { ANIMS.push({el, start, length, props, ease: ease || "out"}); }

// What a state sets on its element, as text, before any of it is applied.
function look(el, s) {
  const v = {opacity: "opacity" in s ? String(s.opacity) : "", transform: "", clip: "", ct: 0, cb: 0, text: null};
  if ("x" in s || "y" in s || "scale" in s)
    v.transform = "translate(" + (s.x || 0) + "px," + (s.y || 0) + "px) scale(" + ("scale" in s ? s.scale : 1) + ")";
  if ("ly" in s) v.transform = "translateY(" + s.ly + "px)";
  v.scaled = "scale" in s && s.scale !== 1;
  if ("ct" in s || "cb" in s) {
    v.ct = s.ct || 0;
    v.cb = s.cb || 0;
    v.clip = "inset(" + v.ct + "% 0 " + v.cb + "% 0)";
  }
  if ("typed" in s) v.text = el.__full.slice(0, Math.round(s.typed));
  if ("count" in s) v.text = s.count.toFixed(el.__dec).replace(".", ",");
  return v;
}

function apply(el, v) {
  const st = el.style;
  st.opacity = v.opacity;
  st.transform = v.transform;
  st.clipPath = v.clip;
  if (v.text !== null) el.textContent = v.text;
  el.__look = v;
}

// How far past its box a shadow can paint: all its lengths added up, twice
// over, since a blur fades out well beyond its radius.
function reach(shadow) {
  let sum = 0;
  if (shadow && shadow !== "none") for (const m of shadow.matchAll(/-?[0-9.]+px/g)) sum += Math.abs(parseFloat(m[0]));
  return 2 * sum;
}
// The rows an element and everything in it can paint, with shadows and the
// glyphs that stand out of their line (accents, descenders).
function rowsOf(el) {
  let top = Infinity, bottom = -Infinity, grow = 0;
  for (const e of [el, ...el.querySelectorAll("*")]) {
    const r = e.getBoundingClientRect();
    if (r.width > 0 || r.height > 0) {
      top = Math.min(top, r.top);
      bottom = Math.max(bottom, r.bottom);
    }
    const cs = getComputedStyle(e);
    grow = Math.max(grow, reach(cs.boxShadow), reach(cs.textShadow), 0.6 * (parseFloat(cs.fontSize) || 0));
  }
  return top <= bottom ? [top - grow, bottom + grow] : null;
}
// The box a change of text can resize: its nearest placed ancestor.
function holder(el) {
  for (let e = el; e && e !== document.body; e = e.parentElement)
    if (getComputedStyle(e).position === "absolute") return e;
  return el;
}
// The rows between an element's old and new clip edges.
function clipRows(el, was, now) {
  const r = el.getBoundingClientRect(), rows = [];
  if (was.ct !== now.ct)
    rows.push([r.top + r.height * Math.min(was.ct, now.ct) / 100, r.top + r.height * Math.max(was.ct, now.ct) / 100]);
  if (was.cb !== now.cb)
    rows.push([r.bottom - r.height * Math.max(was.cb, now.cb) / 100, r.bottom - r.height * Math.min(was.cb, now.cb) / 100]);
  return rows;
}

// Sets every element to its state at `t`. window.__tovikDamage becomes the
// rows [top, bottom) outside which the picture is the one of the seek
// before, or null when that is not known, so only those rows need drawing.
let sought = false;
function seek(t) {
  t = Number(t) || 0;
  const states = new Map();
  for (const a of ANIMS) if (!states.has(a.el)) states.set(a.el, {});
  for (const a of ANIMS) {
    const p = a.length <= 0 ? (t >= a.start ? 1 : 0) : Math.min(1, Math.max(0, (t - a.start) / a.length));
    const s = states.get(a.el);
    for (const k in a.props) {
      if (t < a.start && k in s) continue;
      const [from, to] = a.props[k];
      s[k] = from + (to - from) * EASE[a.ease](p);
    }
  }
  const lines = window.__timelines;
  const timed = !!lines && typeof lines === "object" && Object.keys(lines).length > 0;
  let known = sought && !timed;
  const changes = [];
  for (const [el, s] of states) {
    const now = look(el, s), was = el.__look;
    if (!was) known = false;
    // The browser draws a growing element a little differently when only
    // part of the page is captured; such frames are captured whole.
    if (was && was.transform !== now.transform && (was.scaled || now.scaled)) known = false;
    if (!was || was.opacity !== now.opacity || was.transform !== now.transform || was.clip !== now.clip ||
        was.text !== now.text)
      changes.push({el, box: was && was.text !== now.text ? holder(el) : el, was, now,
                    moved: !was || was.opacity !== now.opacity || was.transform !== now.transform || was.text !== now.text});
  }
  // The rows each element covered before its change and after it; a clip
  // alone uncovers or covers only the rows its edges crossed.
  const bands = [];
  if (known)
    for (const c of changes) c.moved ? bands.push(rowsOf(c.box)) : bands.push(...clipRows(c.el, c.was, c.now));
  for (const c of changes) apply(c.el, c.now);
  if (known)
    for (const c of changes) if (c.moved) bands.push(rowsOf(c.box));
  if (timed)
    for (const k of Object.keys(lines)) if (lines[k] && typeof lines[k].seek === "function") lines[k].seek(t, false);
  let top = Infinity, bottom = -Infinity;
  for (const b of bands) {
    if (!b) continue;
    top = Math.min(top, b[0]);
    bottom = Math.max(bottom, b[1]);
  }
  // Two rows more each side: an edge between rows is drawn soft into both.
  window.__tovikDamage = !known ? null : top > bottom ? [0, 0] :
    [Math.max(0, Math.floor(top) - 2), Math.min(H, Math.ceil(bottom) + 2)];
  sought = true;
}

const dur = Number(D.duration) || 0;
const OUT = dur - 0.45;
const X0 = 0.085 * W, maxW = W - 2 * X0;
let y = (split ? 0.05 : 0.17) * H;
const root = document.createElement("div");
root.className = "stage";
document.body.appendChild(root);

function mk(tag, cls, parent) {
  const e = document.createElement(tag);
  if (cls) e.className = cls;
  (parent || root).appendChild(e);
  return e;
}
function text(e, s) { e.appendChild(document.createTextNode(String(s))); return e; }
function place(e, x, top) { e.style.left = x + "px"; e.style.top = top + "px"; }
function fit(e, allowed) {
  const w = e.getBoundingClientRect().width;
  if (w > allowed && w > 0) e.style.fontSize = parseFloat(getComputedStyle(e).fontSize) * allowed / w + "px";
}
const SVG = {
  check: '<svg class="ico" viewBox="0 0 24 24"><circle cx="12" cy="12" r="12" fill="currentColor"/><path d="M6.8 12.6L10.1 15.9L17.1 8.7" fill="none" style="stroke:var(--cut)" stroke-width="2.8" stroke-linecap="round" stroke-linejoin="round"/></svg>',
  target: '<svg class="ico" viewBox="0 0 24 24"><circle cx="12" cy="12" r="10.5" fill="none" stroke="currentColor" stroke-width="2.6"/><circle cx="12" cy="12" r="5" fill="currentColor"/></svg>',
  tool: '<svg class="ico" viewBox="0 0 24 24"><circle cx="12" cy="12" r="12" fill="currentColor"/><path d="M8 16L13 11M14.5 7.5A2.6 2.6 0 0 0 16.5 11.1L15.3 12.3" fill="none" style="stroke:var(--cut)" stroke-width="2.4" stroke-linecap="round"/></svg>',
  shield: '<svg viewBox="0 0 24 24" style="flex:none;width:calc(70*var(--u));height:calc(70*var(--u))"><path d="M12 2L20 5V11C20 16 16.6 20.3 12 22C7.4 20.3 4 16 4 11V5Z" fill="#0b1636"/><path d="M8.5 12.2L10.9 14.6L15.7 9.7" fill="none" stroke="#fff" stroke-width="2.2" stroke-linecap="round" stroke-linejoin="round"/></svg>',
  chat: '<svg class="ico" viewBox="0 0 24 24"><path d="M4 4H20V15H9L4 19Z" fill="#0b1636"/></svg>'
};
function icon(name) {
  const holder = document.createElement("div");
  holder.innerHTML = SVG[name];
  return holder.firstChild;
}
function badge(n) {
  const b = document.createElement("div");
  b.className = "num";
  text(mk("span", "", b), n);
  return b;
}
function itemTime(i, n, first) {
  const times = D.itemTimes;
  if (Array.isArray(times) && typeof times[i] === "number" && isFinite(times[i]))
    return Math.min(Math.max(times[i], first), OUT - 0.4);
  const gap = Math.min(0.9, Math.max(0.35, (OUT - 0.6 - first) / Math.max(n, 1)));
  return first + i * gap;
}
function rounded(x, t, w, h, r) {
  return "M" + (x + r) + " " + t + "H" + (x + w - r) + "A" + r + " " + r + " 0 0 1 " + (x + w) + " " + (t + r) +
    "V" + (t + h - r) + "A" + r + " " + r + " 0 0 1 " + (x + w - r) + " " + (t + h) + "H" + (x + r) +
    "A" + r + " " + r + " 0 0 1 " + x + " " + (t + h - r) + "V" + (t + r) + "A" + r + " " + r + " 0 0 1 " + (x + r) + " " + t + "Z";
}

function kicker(parent) {
  if (!D.kicker) return;
  const k = text(mk("div", "kicker", parent), D.kicker);
  place(k, X0, y);
  fit(k, maxW);
  anim(k, 0.3, 0.35, {opacity: [0, 1], y: [30 * u, 0]});
  y += k.getBoundingClientRect().height + 26 * u;
}
function titleLine(parent, words, start, accent, lead) {
  if (!words) return;
  const e = mk("div", accent ? "t ac" : "t", parent);
  if (lead) e.appendChild(lead);
  text(e, words);
  place(e, X0, y);
  fit(e, maxW);
  anim(e, start, 0.4, {opacity: [0, 1], y: [60 * u, 0]});
  y += e.getBoundingClientRect().height;
}
function chips(parent, items, numbered, first, keepLast) {
  y += 46 * u;
  const n = items.length;
  const times = items.map((_, i) => itemTime(i, n, first));
  items.forEach((item, i) => {
    const pick = () => numbered ? badge(i + 1) : icon(n > 2 && i === n - 1 ? "target" : "check");
    const c = mk("div", "chip", parent);
    place(c, X0, y);
    c.style.width = (numbered ? maxW : 0.78 * maxW) + "px";
    c.appendChild(pick());
    const shown = text(mk("span", "", c), item);
    const hi = mk("div", "hi", c);
    hi.appendChild(pick());
    const lit = text(mk("span", "", hi), item);
    const allowed = c.getBoundingClientRect().width - 140 * u;
    fit(shown, allowed);
    fit(lit, allowed);
    anim(c, times[i], 0.35, {opacity: [0, 1], y: [40 * u, 0]});
    anim(hi, -1, 0, {opacity: [0, 0]});
    if (numbered) {
      anim(hi, times[i] + 0.1, 0.25, {opacity: [0, 1]});
      if (i < n - 1) anim(hi, times[i + 1], 0.25, {opacity: [1, 0]});
    } else if (keepLast && i === n - 1) {
      anim(hi, times[i] + 0.2, 0.3, {opacity: [0, 1]});
    }
    y += 98 * u + 22 * u;
  });
}

function card() {
  const c = mk("div", "card");
  const bg = mk("div", "bg", c);
  if (split && Array.isArray(D.box) && D.box.length === 4) {
    const [bx, by, bw, bh] = D.box.map(Number);
    const r = 0.035 * W;
    bg.style.clipPath = 'path(evenodd, "M0 0H' + W + "V" + H + "H0Z" + rounded(bx, by, bw, bh, r) + '")';
    const f = mk("div", "frame", c);
    place(f, bx, by);
    f.style.width = bw + "px";
    f.style.height = bh + "px";
    f.style.borderRadius = r + "px";
  }
  const line = mk("div", "line");
  anim(c, 0, 0.45, {ct: [100, 0], cb: [0, 0]}, "inout");
  anim(line, 0, 0.45, {ly: [H, 0]}, "inout");
  // Lit from the first frame on, so the movie starts fully transparent.
  anim(line, 0, 1 / 30, {opacity: [0, 1]}, "lin");
  anim(line, 0.45, 0.2, {opacity: [1, 0]});
  anim(c, OUT, 0.45, {cb: [0, 100]}, "inout");
  anim(line, OUT, 0.01, {opacity: [0, 1]});
  anim(line, OUT, 0.45, {ly: [H, 0]}, "inout");
  return mk("div", "stage", c);
}

function quote(inner) {
  kicker(inner);
  y += 20 * u;
  const box = mk("div", "qbox", inner);
  place(box, X0, y);
  box.style.width = maxW + "px";
  text(mk("div", "qmark", box), "\u201c");
  const q = mk("div", "q", box);
  const full = String(D.title || "");
  q.textContent = full;
  const height = box.getBoundingClientRect().height;
  box.style.height = height + "px";
  q.textContent = "";
  q.__full = full;
  anim(box, 0.5, 0.4, {opacity: [0, 1], y: [40 * u, 0]});
  const typing = Math.min(full.length * 0.045, Math.max(1, OUT - 2.2));
  anim(q, 0.85, typing, {typed: [0, full.length]}, "lin");
  const te = 0.85 + typing;
  if (D.sub) {
    anim(box, te + 0.3, 0.4, {opacity: [1, 0.45]});
    const stamp = text(mk("div", "stamp", inner), D.sub);
    place(stamp, X0, y + height + 40 * u);
    anim(stamp, te + 0.45, 0.45, {opacity: [0, 1], scale: [0.5, 1]}, "back");
  }
}

function number(inner) {
  kicker(inner);
  titleLine(inner, D.title, 0.45, false);
  titleLine(inner, D.sub, 0.65, true);
  y += 50 * u;
  const items = Array.isArray(D.items) ? D.items : [];
  if (items.length && items[0]) {
    const c = mk("div", "chip", inner);
    c.style.background = "var(--hib)";
    c.style.color = "var(--hif)";
    c.style.setProperty("--cut", "var(--hib)");
    place(c, X0, y);
    c.style.width = 0.78 * maxW + "px";
    c.appendChild(icon("tool"));
    text(mk("span", "", c), items[0]);
    anim(c, 1.0, 0.35, {opacity: [0, 1], y: [40 * u, 0]});
    y += 98 * u + 26 * u;
  }
  const stat = Array.isArray(D.stat) ? D.stat : [];
  const prefix = stat[0] || "", figure = stat[1] || "", suffix = stat[2] || "";
  if (!figure) return;
  const box = mk("div", "stat", inner);
  place(box, X0, y);
  box.appendChild(icon("shield"));
  const block = mk("div", "", box);
  if (prefix) text(mk("span", "p", block), prefix);
  const n = mk("span", "n", block);
  if (suffix) text(mk("span", "s", block), suffix);
  anim(box, 1.4, 0.4, {opacity: [0, 1], y: [40 * u, 0]});
  const kept = String(figure).replace(/[^0-9,.\-]/g, "").replace(",", ".");
  const v = parseFloat(kept);
  if (isFinite(v)) {
    const at = String(figure).search(/[.,]/);
    n.__dec = at < 0 ? 0 : String(figure).length - at - 1;
    anim(n, 1.5, Math.min(1.4, Math.max(0.6, OUT - 2.2)), {count: [0, v]});
  } else {
    n.textContent = figure;
  }
}

function cta() {
  const g = mk("div", "cta");
  place(g, 0, 0.68 * H);
  if (D.kicker) text(mk("div", "k", g), D.kicker);
  const b = mk("div", "b", g);
  b.appendChild(icon("chat"));
  text(mk("span", "", b), D.title || "");
  anim(g, 0.1, 0.45, {opacity: [0, 1], scale: [0.55, 1]}, "back");
  for (let t = 0.9; t < OUT - 0.5; t += 1) {
    anim(b, t, 0.5, {scale: [1, 1.05]}, "inout");
    anim(b, t + 0.5, 0.5, {scale: [1.05, 1]}, "inout");
  }
  anim(g, OUT, 0.4, {opacity: [1, 0], scale: [1, 0.9]}, "inout");
}

const items = Array.isArray(D.items) ? D.items.map(String) : [];
if (D.template === "cta") {
  cta();
} else if (typeof D.template === "string") {
  const inner = card();
  if (D.template === "title") {
    kicker(inner);
    titleLine(inner, D.title, 0.45, false);
    titleLine(inner, D.sub, 0.65, true);
  } else if (D.template === "list") {
    kicker(inner);
    titleLine(inner, D.title, 0.45, false);
    titleLine(inner, D.sub, 0.65, true);
    chips(inner, items, false, 1.2, items.length > 2);
  } else if (D.template === "steps") {
    kicker(inner);
    const big = document.createElement("span");
    big.className = "big";
    big.textContent = String(items.length);
    titleLine(inner, D.title, 0.45, false, big);
    chips(inner, items, true, 1.1, false);
  } else if (D.template === "quote") {
    quote(inner);
  } else if (D.template === "number") {
    number(inner);
  }
}
window.__tovikSeek = seek;
seek(0);
</script></body></html>
)PAGE";

}  // namespace

// The view covers a string literal, so it stays valid for the whole run and hands out no copy; its
// length is found by scanning to the closing zero. html() copies it into a string of its own
// before filling in the DADOS and TAMANHO markers, which must match the text searched for there
// character for character, spaces included. If the data stays an empty object, D.template is
// undefined and the script builds neither a card nor a call to action, only the empty stage.
std::string_view pageTemplate() { return kPage; }

}  // namespace tovik::Motion
