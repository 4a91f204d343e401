// Motor do explicativo: valida o roteiro, cronometra as cenas contra as
// palavras ouvidas, lista os sons e desenha cada instante como SVG.
// Puro: sem relógio, sem acaso, sem E/S; o mesmo plano e o mesmo instante
// dão sempre o mesmo SVG.
export const LARGURA = 1080, ALTURA = 1920, FPS = 30;
export const FONTE = "Figtree";
export const ICONES = ["check", "x", "estrela", "relogio", "dinheiro", "pessoa", "alerta", "mensagem", "grafico", "lupa", "foto", "raio"];
export const TIPOS_DE_CENA = ["pessoa", "celular", "cards", "comparacao", "numero", "frase", "cta"];
export const TIPOS_DE_TELA = ["busca", "whatsapp", "direct", "notificacoes", "avaliacoes", "painel"];
export const ACOES = ["parado", "dor", "pensando", "celular", "feliz", "preocupado", "apontando", "falando", "acenando", "andando"];
export const LUGARES = ["sala", "escritorio", "loja", "consultorio", "rua"];
export const COR = {
  parede: "#EFE6D8", parede2: "#E7DCCB", chao: "#D8C3A1", chaoLinha: "#CBB38D", janela: "#CFE3E6",
  moldura: "#FFFFFF", tinta: "#2B3443", cinza: "#8A8F98", papel: "#FFFFFF", azul: "#3D5A80",
  verde: "#2F7D6D", verdeClaro: "#7FB7A8", mostarda: "#E2B33C", coral: "#D9634B", calca: "#33415C",
  escuro: "#1E2430", tela: "#F6F4EF", linha: "#E1DCD2"
};
const PELES = ["#8D5A3B", "#E2B48F", "#C68A62", "#5C3A26", "#F1C9A5"];
const CAMISAS = ["#E2B33C", "#3D5A80", "#7FB7A8", "#D9634B", "#2F7D6D", "#B9A6D9"];
// Palavra de chamada quando a cena final não traz a sua.
const PALAVRA_PADRAO = "QUERO";
// Palavras de chamada em maiúsculas que a voz sintética lê mal soletradas.
const RESPELAR = { "QUERO": "quero", "EU": "eu", "SIM": "sim", "LINK": "línque", "INFO": "info", "GUIA": "guia", "PDF": "pê-dê-efe", "VIP": "vípi", "DICA": "dica", "AGENDA": "agenda" };

// ---- texto ----
function esc(v) {
  if (v === undefined || v === null) return "";
  return String(v).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");
}
function r1(v) { return Math.round(v * 10) / 10; }
function r3(v) { return Math.round(v * 1000) / 1000; }
function r4(v) { return Math.round(v * 10000) / 10000; }
export function tom(hex, k) {
  const h = String(hex).replace("#", "");
  let out = "#";
  for (let c = 0; c < 3; c++) {
    let v = parseInt(h.substr(c * 2, 2), 16);
    if (!(v >= 0)) v = 0;
    v = k < 0 ? v * (1 + k) : v + (255 - v) * k;
    v = Math.max(0, Math.min(255, Math.round(v)));
    out += (v < 16 ? "0" : "") + v.toString(16);
  }
  return out;
}
export function linhas(texto, max) {
  const ps = String(texto === undefined || texto === null ? "" : texto).split(/\s+/).filter(p => p.length > 0);
  const out = [];
  let cur = "";
  for (const p of ps) {
    if (cur === "") cur = p;
    else if ((cur + " " + p).length <= max) cur += " " + p;
    else { out.push(cur); cur = p; }
  }
  if (cur !== "") out.push(cur);
  return out;
}
function texto(x, y, t, o) {
  o = o || {};
  const peso = o.peso || 700, tam = o.tam || 40, cor = o.cor || COR.tinta, anc = o.anc || "start";
  let extra = "";
  if (o.op !== undefined && o.op < 1) extra += ` opacity="${r3(Math.max(0, o.op))}"`;
  if (o.contorno) extra += ` stroke="${o.contorno}" stroke-width="${o.largura || 14}" stroke-linejoin="round" paint-order="stroke"`;
  return `<text x="${r1(x)}" y="${r1(y)}" font-family="${FONTE}" font-weight="${peso}" font-size="${tam}" fill="${cor}" text-anchor="${anc}"${extra}>${esc(t)}</text>`;
}
function corta(t, n) { return Array.from(String(t === undefined || t === null ? "" : t)).slice(0, n).join(""); }
function lista(v, n) { return Array.isArray(v) ? v.slice(0, n) : []; }
function palavrasDe(fala) {
  const t = String(fala === undefined || fala === null ? "" : fala).trim();
  return t === "" ? [] : t.split(/\s+/);
}

// ---- curvas ----
export function suave(x) {
  if (x <= 0) return 0;
  if (x >= 1) return 1;
  const x1 = 0.33, y1 = 0, x2 = 0.2, y2 = 1;
  const bx = u => 3 * x1 * u * (1 - u) * (1 - u) + 3 * x2 * u * u * (1 - u) + u * u * u;
  const by = u => 3 * y1 * u * (1 - u) * (1 - u) + 3 * y2 * u * u * (1 - u) + u * u * u;
  const dx = u => 3 * x1 * (1 - u) * (1 - u) + 6 * (x2 - x1) * u * (1 - u) + 3 * (1 - x2) * u * u;
  let u = x;
  for (let i = 0; i < 8; i++) {
    const e = bx(u) - x;
    if (Math.abs(e) < 1e-5) break;
    const s = dx(u);
    if (Math.abs(s) < 1e-6) break;
    u = Math.max(0, Math.min(1, u - e / s));
  }
  return by(u);
}
export function saida(x) { return 1 - Math.pow(1 - x, 3); }
export function mola(x) { return 1 + 2.70158 * Math.pow(x - 1, 3) + 1.70158 * Math.pow(x - 1, 2); }
export function ent(t, a, b, de, ate, curva) {
  curva = curva || suave;
  if (b <= a) return t >= b ? ate : de;
  const x = Math.max(0, Math.min(1, (t - a) / (b - a)));
  return de + (ate - de) * curva(x);
}

// ---- roteiro ----
export function validar(roteiro) {
  const p = [];
  const cenas = roteiro && Array.isArray(roteiro.cenas) ? roteiro.cenas : null;
  if (!cenas || cenas.length < 3) p.push("O roteiro precisa de pelo menos 3 cenas.");
  if (cenas && cenas.length > 16) p.push("No máximo 16 cenas.");
  (cenas || []).forEach((c, i) => {
    const n = i + 1;
    if (TIPOS_DE_CENA.indexOf(c.tipo) < 0)
      p.push(`Cena ${n}: tipo "${String(c.tipo)}" não existe (use ${TIPOS_DE_CENA.join(", ")}).`);
    const ws = palavrasDe(c.fala);
    if (ws.length === 0 && c.tipo !== "cta") p.push(`Cena ${n}: falta a fala (o que a narração diz nessa cena).`);
    if (ws.length > 32) p.push(`Cena ${n}: fala longa demais (máx. 32 palavras; divida em duas cenas).`);
    if (c.tipo === "celular" && c.tela !== undefined && TIPOS_DE_TELA.indexOf(c.tela) < 0)
      p.push(`Cena ${n}: tela "${String(c.tela)}" não existe (use ${TIPOS_DE_TELA.join(", ")}).`);
    if (c.tipo === "pessoa") {
      const atores = Array.isArray(c.atores) ? c.atores : [{ quem: c.quem, acao: c.acao }];
      for (const a of atores)
        if (a && a.acao !== undefined && ACOES.indexOf(a.acao) < 0)
          p.push(`Cena ${n}: ação "${String(a.acao)}" não existe (use ${ACOES.join(", ")}).`);
      if (c.lugar !== undefined && LUGARES.indexOf(c.lugar) < 0)
        p.push(`Cena ${n}: lugar "${String(c.lugar)}" não existe (use ${LUGARES.join(", ")}).`);
    }
    if (c.tipo === "cards" && !(Array.isArray(c.itens) && c.itens.length > 0)) p.push(`Cena ${n}: cards sem itens.`);
    if (c.tipo === "comparacao" && !(c.esquerda && c.direita)) p.push(`Cena ${n}: comparação precisa de esquerda e direita.`);
    if (c.tipo === "numero" && !isFinite(Number(c.valor))) p.push(`Cena ${n}: número sem valor.`);
  });
  return p;
}
export function narracao(roteiro) {
  return (roteiro.cenas || []).map(c => String(c.fala === undefined || c.fala === null ? "" : c.fala).trim())
    .filter(f => f !== "").join(" ");
}
export function textoDaVoz(roteiro) {
  let t = narracao(roteiro).replace(/\*/g, "");
  for (const k of Object.keys(RESPELAR))
    t = t.replace(new RegExp("(^|[^A-Za-zÀ-ÿ0-9])" + k + "(?![A-Za-zÀ-ÿ0-9])", "g"), (m, a) => a + RESPELAR[k]);
  return t;
}
// Cada palavra escrita da narração, na ordem do planejar, com o que a voz diz por ela.
export function falas(roteiro) {
  const out = [];
  for (const c of roteiro.cenas || [])
    for (const w of palavrasDe(c.fala)) {
      let dita = w.replace(/\*/g, "");
      for (const k of Object.keys(RESPELAR))
        dita = dita.replace(new RegExp("(^|[^A-Za-zÀ-ÿ0-9])" + k + "(?![A-Za-zÀ-ÿ0-9])", "g"), (m, a) => a + RESPELAR[k]);
      out.push([w, dita]);
    }
  return out;
}
function normal(w) {
  return String(w).toLowerCase().normalize("NFD").replace(/[\u0300-\u036f]/g, "").replace(/[^a-z0-9]/g, "");
}
export function alinhar(escritas, ouvidas) {
  const N = escritas.length, M = ouvidas.length;
  const a = escritas.map(normal), b = ouvidas.map(o => normal(o.w));
  const D = [];
  for (let i = 0; i <= N; i++) { D.push(new Array(M + 1)); D[i][0] = i; }
  for (let j = 0; j <= M; j++) D[0][j] = j;
  for (let i = 1; i <= N; i++)
    for (let j = 1; j <= M; j++)
      D[i][j] = Math.min(D[i - 1][j - 1] + (a[i - 1] === b[j - 1] ? 0 : 1), D[i - 1][j] + 1, D[i][j - 1] + 1);
  const out = escritas.map(() => null);
  let i = N, j = M;
  while (i > 0 && j > 0) {
    if (D[i][j] === D[i - 1][j - 1] + (a[i - 1] === b[j - 1] ? 0 : 1)) {
      out[i - 1] = { ini: ouvidas[j - 1].ini, fim: ouvidas[j - 1].fim }; i--; j--;
    } else if (D[i][j] === D[i - 1][j] + 1) i--;
    else j--;
  }
  const fimOuvido = M > 0 ? ouvidas[M - 1].fim : null;
  for (let k = 0; k < N; k++) {
    if (out[k]) continue;
    let p = k - 1;
    while (p >= 0 && !out[p]) p--;
    let q = k + 1;
    while (q < N && !out[q]) q++;
    const a0 = p >= 0 ? out[p].fim : 0;
    const b0 = q < N ? out[q].ini : (fimOuvido !== null ? fimOuvido : a0 + 0.3);
    const kk = (k - p) / (q - p), h = 0.5 / (q - p);
    out[k] = { ini: a0 + (b0 - a0) * Math.max(0, kk - h), fim: a0 + (b0 - a0) * Math.min(1, kk + h) };
  }
  return out;
}
export function visual(p, i) {
  p = p || {};
  const pele = p.pele || PELES[i % 5], camisa = p.camisa || CAMISAS[i % 6];
  return {
    pele, pele2: tom(pele, -0.32), cabelo: p.corCabelo || "#2A1E1A", tipo: p.cabelo || "curto",
    camisa, manga: tom(camisa, -0.12), calca: p.calca || COR.calca, sapato: COR.tinta,
    oculos: !!p.oculos, barba: !!p.barba, jaleco: !!p.jaleco
  };
}
export function planejar(roteiro, ouvidas, duracaoAudio) {
  const cenas = roteiro.cenas.map(c => Object.assign({}, c));
  const escritas = [], deCena = [];
  cenas.forEach((c, i) => { for (const w of palavrasDe(c.fala)) { escritas.push(w); deCena.push(i); } });
  let tempos;
  if (Array.isArray(ouvidas) && ouvidas.length > 0) tempos = alinhar(escritas, ouvidas);
  else tempos = escritas.map((w, i) => ({ ini: 0.3 + i / 2.6, fim: 0.3 + (i + 0.85) / 2.6 }));
  const palavras = escritas.map((w, i) => ({ w, ini: tempos[i].ini, fim: tempos[i].fim, cena: deCena[i] }));
  const F = palavras.length ? palavras[palavras.length - 1].fim : 0;
  const ultima = cenas[cenas.length - 1];
  let L = Math.max(typeof duracaoAudio === "number" && isFinite(duracaoAudio) ? duracaoAudio : 0, F + 0.4);
  if (!ultima || ultima.tipo !== "cta") L += 0.6;
  const primeira = cenas.map((c, i) => palavras.find(p => p.cena === i));
  cenas.forEach((c, i) => {
    if (i === 0) c.ini = 0;
    else if (primeira[i]) c.ini = Math.max(0, primeira[i].ini - 0.08);
    else c.ini = cenas[i - 1].ini + 2.2;
  });
  let T = L;
  if (ultima) T = Math.max(L, ultima.ini + (primeira[cenas.length - 1] ? 0.8 : 2.4));
  cenas.forEach((c, i) => { c.fim = i + 1 < cenas.length ? cenas[i + 1].ini : T; });
  const personagens = {};
  Object.keys(roteiro.personagens || {}).forEach((id, i) => { personagens[id] = visual(roteiro.personagens[id], i); });
  return { cenas, palavras, duracao: T, personagens, legendas: roteiro.legendas !== false };
}
export function quadros(plano) { return Math.ceil(plano.duracao * FPS); }

// ---- ícones ----
const COR_ICONE = { check: "verde", x: "coral", alerta: "coral", estrela: "mostarda", dinheiro: "mostarda", raio: "mostarda" };
function corDoIcone(nome) { return COR[COR_ICONE[nome] || "azul"]; }
const TRACO = `fill="none" stroke="#FFFFFF" stroke-width="9" stroke-linecap="round" stroke-linejoin="round"`;
const GLIFO = {
  check: `<polyline points="-20,0 -6,14 22,-16" ${TRACO}/>`,
  x: `<line x1="-16" y1="-16" x2="16" y2="16" ${TRACO}/><line x1="16" y1="-16" x2="-16" y2="16" ${TRACO}/>`,
  estrela: `<polygon points="0,-24 7,-7 25,-7 11,4 16,22 0,11 -16,22 -11,4 -25,-7 -7,-7" fill="#FFFFFF"/>`,
  relogio: `<circle r="22" ${TRACO}/><polyline points="0,-12 0,0 10,8" ${TRACO}/>`,
  dinheiro: `<line x1="0" y1="-26" x2="0" y2="26" ${TRACO}/><path d="M14,-14 C10,-22 -18,-22 -16,-8 C-14,4 16,0 16,12 C16,24 -12,24 -16,14" ${TRACO}/>`,
  pessoa: `<circle cy="-10" r="11" fill="#FFFFFF"/><path d="M-20,22 C-20,4 20,4 20,22 Z" fill="#FFFFFF"/>`,
  alerta: `<line x1="0" y1="-14" x2="0" y2="4" ${TRACO}/><circle cy="16" r="5" fill="#FFFFFF"/>`,
  mensagem: `<polygon points="-22,-14 22,-14 22,12 -4,12 -14,22 -14,12 -22,12" fill="#FFFFFF"/>`,
  grafico: `<line x1="-20" y1="18" x2="-20" y2="2" ${TRACO}/><line x1="-4" y1="18" x2="-4" y2="-8" ${TRACO}/><line x1="12" y1="18" x2="12" y2="-18" ${TRACO}/>`,
  lupa: `<circle cx="-4" cy="-4" r="14" ${TRACO}/><line x1="7" y1="7" x2="18" y2="18" ${TRACO}/>`,
  foto: `<rect x="-22" y="-16" width="44" height="32" rx="6" ${TRACO}/><circle r="8" fill="#FFFFFF"/>`,
  raio: `<polygon points="4,-26 -14,4 0,4 -4,26 14,-4 0,-4" fill="#FFFFFF"/>`
};
export function icone(nome, cor) {
  return `<circle r="46" fill="${cor}"/>` + (GLIFO[nome] || `<circle r="9" fill="#FFFFFF"/>`);
}
function em(x, y, k, corpo, op) {
  const o = op !== undefined && op < 1 ? ` opacity="${r3(Math.max(0, op))}"` : "";
  const s = k !== undefined && k !== 1 ? ` scale(${r3(k)})` : "";
  return `<g transform="translate(${r1(x)},${r1(y)})${s}"${o}>${corpo}</g>`;
}
function circulo(x, y, r, cor) { return `<circle cx="${r1(x)}" cy="${r1(y)}" r="${r1(r)}" fill="${cor}"/>`; }
function fundo(cor) { return `<rect width="${LARGURA}" height="${ALTURA}" fill="${cor}"/>`; }

// ---- pintores ----
// Cada pintor: (cena, s, d, ctx) → {svg, legenda (topo ou null), sons}.
function pintaFrase(c, s, d, ctx) {
  const ws = ctx.palavras.map(p => p.w);
  const t = c.texto !== undefined && c.texto !== null && String(c.texto) !== "" ? String(c.texto) : ws.join(" ");
  const tam = t.length > 70 ? 76 : t.length > 44 ? 90 : 106;
  const ls = linhas(t, Math.floor(920 / (tam * 0.56))).slice(0, 6);
  const norm = v => String(v).toLowerCase().replace(/[^\p{L}\p{N}-]/gu, "");
  const dest = c.destaque ? norm(c.destaque) : "";
  const escuro = c.fundo === "escuro";
  let svg = fundo(escuro ? COR.escuro : COR.parede);
  const bola = escuro ? "#28303F" : COR.parede2;
  svg += circulo(880 + 30 * Math.sin(0.7 * s), 380 + 20 * Math.cos(0.5 * s), 240, bola);
  svg += circulo(170 + 30 * Math.cos(0.6 * s), 1540, 200, bola);
  const total = ls.reduce((n, l) => n + l.split(" ").length, 0);
  const y0 = 960 - (ls.length - 1) * tam * 1.18 / 2 + tam * 0.35;
  let i = 0;
  ls.forEach((l, j) => {
    const spans = l.split(" ").map(w => {
      let m;
      if (ctx.palavras.length) m = ctx.palavras[Math.min(ctx.palavras.length - 1, Math.floor(i / total * ctx.palavras.length))].ini - ctx.ini;
      else m = i / total * d * 0.7;
      i++;
      const op = ent(s, m - 0.08, m + 0.12, 0, 1);
      const cor = dest !== "" && norm(w) === dest ? COR.mostarda : escuro ? "#FFFFFF" : COR.tinta;
      return `<tspan fill="${cor}" fill-opacity="${r3(op)}">${esc(w)}</tspan>`;
    }).join(" ");
    svg += `<text x="540" y="${r1(y0 + j * tam * 1.18)}" font-family="${FONTE}" font-weight="800" font-size="${tam}" text-anchor="middle">${spans}</text>`;
  });
  return { svg, legenda: null, sons: [] };
}
function milhares(n) {
  const neg = n < 0, d = String(Math.abs(n));
  let out = "";
  for (let i = 0; i < d.length; i++) out += (i > 0 && (d.length - i) % 3 === 0 ? "." : "") + d[i];
  return (neg ? "-" : "") + out;
}
function numeroTexto(v, inteiro) {
  return inteiro ? String(Math.round(v)) : (Math.round(v * 10) / 10).toFixed(1).replace(".", ",");
}
function pintaNumero(c, s, d) {
  const alvo = typeof c.valor === "number" ? c.valor : (isFinite(Number(c.valor)) && typeof c.valor === "string" && c.valor.trim() !== "" ? Number(c.valor) : 0);
  const k = ent(s, 0.2, Math.min(0.6 * d, 2.2), 0, 1, saida);
  const inteiro = Number.isInteger(alvo);
  const mostra = (c.prefixo || "") + numeroTexto(alvo * k, inteiro) + (c.sufixo || "");
  const frac = c.sufixo === "%" ? Math.min(1, alvo * k / 100) : k;
  const circ = 2 * Math.PI * 300;
  let svg = fundo(COR.parede);
  svg += `<circle cx="540" cy="760" r="300" fill="none" stroke="${COR.parede2}" stroke-width="44"/>`;
  svg += `<circle cx="540" cy="760" r="300" fill="none" stroke="${c.cor === "ruim" ? COR.coral : COR.verde}" stroke-width="44" stroke-linecap="round" stroke-dasharray="${r1(circ * Math.max(0, frac))} ${r1(circ)}" transform="rotate(-90 540 760)"/>`;
  svg += texto(540, 830, mostra, { tam: 190, peso: 800, anc: "middle" });
  linhas(c.rotulo, 22).slice(0, 3).forEach((l, j) => {
    svg += texto(540, 1180 + 70 * j, l, { tam: 56, peso: 700, anc: "middle", op: ent(s, 0.6, 1.0, 0, 1) });
  });
  return { svg, legenda: 1640, sons: [{ t: 0.2, som: "air" }] };
}
function pintaCta(c, s) {
  const palavra = Array.from(String(c.palavra || PALAVRA_PADRAO).toUpperCase()).slice(0, 14);
  const n = Math.min(palavra.length, Math.max(0, Math.floor((s - 0.6) / 0.09)));
  let svg = fundo(COR.mostarda) + circulo(540 + 30 * Math.sin(s), 420, 320, tom(COR.mostarda, 0.18));
  svg += texto(540, 560, c.texto || "Comenta", { tam: 120, peso: 800, anc: "middle", op: ent(s, 0, 0.4, 0, 1) });
  const k = Math.max(0, ent(s, 0.2, 0.6, 0, 1, mola) * (1 + 0.04 * Math.sin(6 * s)));
  let pilula = `<rect x="-400" y="-110" width="800" height="220" rx="110" fill="#FFFFFF"/>`;
  pilula += texto(0, 40, palavra.slice(0, n).join(""), { tam: 116, peso: 800, anc: "middle" });
  if (n < palavra.length && Math.floor(2.4 * s) % 2 === 0)
    pilula += `<rect x="${r1(34 * n)}" y="-50" width="6" height="96" fill="${COR.azul}"/>`;
  svg += em(540, 800, k, pilula);
  linhas(c.subtitulo || "que eu te mando", 24).slice(0, 2).forEach((l, j) => {
    svg += texto(540, 1050 + 70 * j, l, { tam: 56, peso: 700, anc: "middle", op: ent(s, 0.9, 1.3, 0, 1) });
  });
  const kc = 1.6 * ent(s, 1.4, 1.9, 0, 1, mola);
  svg += em(930, 700, kc, `<path d="M0,18 C-40,-10 -30,-44 0,-28 C30,-44 40,-10 0,18 Z" fill="${COR.coral}"/>`);
  if (c.arroba) svg += texto(540, 1460, c.arroba, { tam: 50, peso: 700, anc: "middle", op: ent(s, 1.0, 1.4, 0, 1) });
  const sons = palavra.map((l, i) => ({ t: 0.6 + 0.09 * i, som: "tecla" }));
  sons.push({ t: 1.4, som: "pop" });
  return { svg, legenda: null, sons };
}
function pintaCards(c, s, d, ctx) {
  const itens = lista(c.itens, 4);
  const passo = Math.min(0.7, 0.75 * d / Math.max(1, itens.length));
  let svg = fundo(COR.parede);
  svg += circulo(900 + 20 * Math.sin(0.8 * s), 300, 260, COR.parede2) + circulo(160 + 20 * Math.cos(0.7 * s), 1500, 220, COR.parede2);
  const tl = c.titulo ? linhas(c.titulo, 24).slice(0, 2) : [];
  const extra = tl.length ? 60 : 0;
  const H = 80 * tl.length + extra + 230 * itens.length - 40;
  const topo = Math.max(200, 900 - H / 2);
  const y0 = topo + 80 * tl.length + extra;
  tl.forEach((l, j) => { svg += texto(540, topo + 60 + 80 * j, l, { tam: 68, peso: 800, anc: "middle", op: ent(s, 0, 0.4, 0, 1) }); });
  const sons = [];
  itens.forEach((it, i) => {
    it = it || {};
    const ti = 0.3 + i * passo;
    sons.push({ t: ti, som: "pop" });
    const k = Math.max(0, ent(s, ti, ti + 0.45, 0, 1, mola));
    const y = y0 + 230 * i, bob = 5 * Math.sin(1.6 * s + 1.3 * i);
    const nome = it.icone || "check";
    let card = `<rect x="100" y="${r1(y + 8)}" width="880" height="190" rx="40" fill="${tom(COR.parede2, -0.06)}"/>`;
    card += `<rect x="100" y="${r1(y)}" width="880" height="190" rx="40" fill="#FFFFFF"/>`;
    card += em(200, y + 95, 1, icone(nome, corDoIcone(nome)));
    const ls = linhas(it.texto, 22).slice(0, 2);
    ls.forEach((l, j) => { card += texto(280, y + 108 + 52 * (j - (ls.length - 1) / 2), l, { tam: 44, peso: 800 }); });
    if (it.valor !== undefined && it.valor !== null && it.valor !== "")
      card += texto(940, y + 112, it.valor, { tam: 46, peso: 800, anc: "end", cor: nome === "x" || nome === "alerta" ? COR.coral : COR.verde });
    const cy = y + 95 + bob;
    svg += `<g transform="translate(540,${r1(cy)}) scale(${r3(k)}) translate(-540,${r1(-cy)})" opacity="${r3(Math.min(1, k))}"><g transform="translate(0,${r1(bob)})">${card}</g></g>`;
  });
  if (c.quem !== undefined) svg += ator(ctx.look(c.quem), c.acao || "apontando", 170, 1900, 0.62, false, s, false);
  return { svg, legenda: 1640, sons };
}
function pintaComparacao(c, s, d) {
  const lados = [c.esquerda || {}, c.direita || {}];
  const M = Math.max(1, lista(lados[0].itens, 99).length, lista(lados[1].itens, 99).length);
  const passo = Math.min(0.55, 0.7 * d / (2 * M));
  let svg = fundo(COR.parede);
  if (c.titulo) svg += texto(540, 330, corta(c.titulo, 26), { tam: 70, peso: 800, anc: "middle", op: ent(s, 0, 0.4, 0, 1) });
  const sons = [];
  lados.forEach((lado, n) => {
    const x = n === 0 ? 60 : 560;
    const bom = (lado.tom || (n === 0 ? "ruim" : "bom")) === "bom";
    const cor = bom ? COR.verde : COR.coral;
    const k = ent(s, 0.1 + 0.2 * n, 0.5 + 0.2 * n, 0, 1, mola), kk = Math.max(0, Math.min(1, k));
    const dy = (1 - kk) * 60 + 5 * Math.sin(1.5 * s + 2 * n);
    let p = `<rect x="${x}" y="430" width="460" height="${200 + 150 * M}" rx="40" fill="#FFFFFF"/>`;
    p += `<rect x="${x}" y="430" width="460" height="130" rx="40" fill="${cor}"/><rect x="${x}" y="500" width="460" height="60" fill="${cor}"/>`;
    p += texto(x + 230, 515, corta(lado.titulo, 14), { tam: 50, peso: 800, anc: "middle", cor: "#FFFFFF" });
    svg += `<g transform="translate(0,${r1(dy)})" opacity="${r3(kk)}">${p}</g>`;
    lista(lado.itens, 5).forEach((it, j) => {
      const ti = 0.6 + (2 * j + n) * passo;
      sons.push({ t: ti, som: "tique" });
      const v = Math.max(0, ent(s, ti, ti + 0.3, 0, 1, mola));
      const y = 610 + 150 * j;
      let g = em(x + 70, y + 40, 0.7 * v, icone(bom ? "check" : "x", cor));
      const ls = linhas(it, 12).slice(0, 2);
      ls.forEach((l, q) => { g += texto(x + 130, y + 54 + 42 * (q - (ls.length - 1) / 2), l, { tam: 38, peso: 700 }); });
      svg += `<g opacity="${r3(Math.min(1, v))}">${g}</g>`;
    });
  });
  sons.sort((a, b) => a.t - b.t);
  return { svg, legenda: 1660, sons };
}

// ---- quadro ----
const PINTORES = { frase: pintaFrase, numero: pintaNumero, cta: pintaCta, cards: pintaCards, comparacao: pintaComparacao, pessoa: pintaPessoa, celular: pintaCelular };
function pintor(tipo) { return PINTORES[tipo] || pintaFrase; }
function contexto(plano, i) {
  const conhecidos = Object.keys(plano.personagens || {}).length;
  return {
    ini: plano.cenas[i].ini,
    palavras: (plano.palavras || []).filter(p => p.cena === i),
    look: id => (plano.personagens && id !== undefined && id !== null && plano.personagens[id]) || visual({}, conhecidos + (id === undefined || id === null ? 0 : String(id).length))
  };
}
function pinta(plano, i, t, comCamera) {
  const c = plano.cenas[i], s = t - c.ini, d = c.fim - c.ini;
  const r = pintor(c.tipo)(c, s, d, contexto(plano, i));
  if (c.tipo !== "pessoa") {
    const z = 1 + Math.min(0.06, Math.max(0, s) * 0.00625);
    r.svg = `<g transform="translate(540,960) scale(${r4(z)}) translate(-540,-960)">${r.svg}</g>`;
  }
  return r;
}
export function grupos(plano) {
  const out = [];
  let g = [];
  const fecha = () => { if (g.length) out.push(g); g = []; };
  for (const p of plano.palavras || []) {
    if (g.length && (g.length >= 4 || g.map(x => x.w).concat([p.w]).join(" ").length > 24 || g[0].cena !== p.cena)) fecha();
    g.push(p);
    if (/[.!?;:,]$/.test(p.w) && g.length >= 2) fecha();
  }
  fecha();
  return out.map((ws, i) => ({
    texto: ws.map(x => x.w).join(" "), ini: ws[0].ini, cena: ws[0].cena,
    fim: i + 1 < out.length ? Math.max(ws[ws.length - 1].fim, out[i + 1][0].ini) : ws[ws.length - 1].fim + 0.4
  }));
}
function legenda(plano, t, topo) {
  if (!plano._grupos) Object.defineProperty(plano, "_grupos", { value: grupos(plano), enumerable: false });
  const g = plano._grupos.find(x => x.ini - 0.05 <= t && t < x.fim);
  if (!g) return "";
  const v = ent(t, g.ini - 0.05, g.ini + 0.12, 0, 1);
  const ls = linhas(g.texto, 26).map((l, i) => texto(0, 72 * i + 56, l, { tam: 62, peso: 800, anc: "middle", cor: "#FFFFFF", contorno: COR.escuro, largura: 14 })).join("");
  return em(540, topo, 0.92 + 0.08 * v, ls, v);
}
export function cenaEm(plano, t) {
  const i = plano.cenas.findIndex(c => c.ini <= t && t < c.fim);
  return i >= 0 ? i : plano.cenas.length - 1;
}
export function quadro(plano, t) {
  const i = cenaEm(plano, t);
  const c = plano.cenas[i];
  const r = pinta(plano, i, t);
  let corpo = r.svg;
  if (i > 0 && t >= c.ini && t - c.ini < 0.15) {
    const antes = pinta(plano, i - 1, t);
    corpo = antes.svg + `<g opacity="${r3(Math.max(0, (t - c.ini) / 0.15))}">${r.svg}</g>`;
  }
  const leg = plano.legendas && r.legenda !== null ? legenda(plano, t, r.legenda) : "";
  return `<svg xmlns="http://www.w3.org/2000/svg" width="${LARGURA}" height="${ALTURA}" viewBox="0 0 ${LARGURA} ${ALTURA}">${corpo}<g>${leg}</g></svg>`;
}
export function eventos(plano) {
  const ev = [];
  plano.cenas.forEach((c, i) => {
    const d = c.fim - c.ini;
    const r = pintor(c.tipo)(c, d, d, contexto(plano, i));
    if (i > 0) ev.push({ t: c.ini, som: "air" });
    for (const x of r.sons) if (x.t >= 0 && x.t < d) ev.push({ t: c.ini + x.t, som: x.som });
  });
  return ev.map((e, k) => [e, k]).sort((a, b) => a[0].t - b[0].t || a[1] - b[1]).map(x => x[0]);
}
