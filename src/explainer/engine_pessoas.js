// ---- pessoas e lugares ----
// Personagens planos de traços grossos e redondos. Uma pose diz só onde vão
// mãos, pés, cabeça e tronco; cotovelos e joelhos saem da cinemática inversa
// de dois ossos. Coordenadas locais: pés na origem, y crescendo para baixo.
const OMBROS = [[-68, -560], [68, -560]], QUADRIS = [[-38, -330], [38, -330]];
const BRACO = 125, ANTEBRACO = 118, COXA = 165, CANELA = 160;
// Lado da dobra de cada junta: cotovelos para fora, joelhos para dentro.
const DOBRA_COTOVELO = [1, -1], DOBRA_JOELHO = [-1, 1];

// A junta entre a raiz (rx, ry) e o alvo (tx, ty), ossos a e b, dobrando
// para o lado ±1. Alvo fora do alcance: o membro fica esticado na direção dele.
export function ik(rx, ry, tx, ty, a, b, lado) {
  const d = Math.max(1, Math.min(a + b - 0.5, Math.hypot(tx - rx, ty - ry)));
  const base = Math.atan2(ty - ry, tx - rx);
  const c = Math.max(-1, Math.min(1, (a * a + d * d - b * b) / (2 * a * d)));
  const ang = base + lado * Math.acos(c);
  return { x: rx + a * Math.cos(ang), y: ry + a * Math.sin(ang) };
}
// As cores que as mãos do celular tomam do visual completo.
export function coresDasMaos(v) {
  return { pele: v.pele, pele2: v.pele2, camisa: v.camisa, punho: v.manga };
}

function traco(pts, cor, largura, extra) {
  return `<polyline points="${pts.map(p => r1(p[0]) + "," + r1(p[1])).join(" ")}" fill="none" stroke="${cor}" stroke-width="${largura}" stroke-linecap="round" stroke-linejoin="round"${extra || ""}/>`;
}
function elipse(x, y, rx, ry, cor, extra) {
  return `<ellipse cx="${r1(x)}" cy="${r1(y)}" rx="${r1(rx)}" ry="${r1(ry)}" fill="${cor}"${extra || ""}/>`;
}
function retangulo(x, y, w, h, cor, rx, extra) {
  return `<rect x="${r1(x)}" y="${r1(y)}" width="${r1(w)}" height="${r1(h)}"${rx ? ` rx="${rx}"` : ""} fill="${cor}"${extra || ""}/>`;
}

// ---- cabelo e rosto ----
const BONE = "M-56,-672 C-60,-742 58,-748 56,-676 C40,-706 -30,-712 -56,-672 Z";
function cabeloAtras(v) {
  if (v.tipo === "longo") return `<path d="M-62,-690 C-80,-620 -76,-560 -60,-540 L60,-540 C76,-560 80,-620 62,-690 Z" fill="${v.cabelo}"/>`;
  if (v.tipo === "cacheado") return circulo(0, -690, 78, v.cabelo);
  return "";
}
function cabeloNaFrente(v) {
  if (v.tipo === "careca") return "";
  if (v.tipo === "longo") return `<path d="M-58,-668 C-64,-744 62,-750 58,-668 C40,-712 -10,-716 -58,-668 Z" fill="${v.cabelo}"/>`;
  if (v.tipo === "cacheado") return `<path d="M-60,-676 C-70,-748 70,-752 60,-676 C44,-700 -40,-704 -60,-676 Z" fill="${v.cabelo}"/>`;
  const bone = `<path d="${BONE}" fill="${v.cabelo}"/>`;
  return v.tipo === "coque" ? bone + circulo(0, -742, 26, v.cabelo) : bone;
}
function cabeca(v, p) {
  let g = cabeloAtras(v) + elipse(0, -668, 54, 60, v.pele);
  if (v.barba) g += `<path d="M-50,-660 C-48,-600 52,-600 54,-660 C40,-630 -36,-630 -50,-660 Z" fill="${v.cabelo}"/>`;
  g += cabeloNaFrente(v);
  g += elipse(-12, -668, 6, 7 * p.olhos, COR.tinta) + elipse(20, -668, 6, 7 * p.olhos, COR.tinta);
  if (v.oculos) g += `<circle cx="-14" cy="-668" r="17" fill="none" stroke="${COR.escuro}" stroke-width="5"/><circle cx="20" cy="-668" r="17" fill="none" stroke="${COR.escuro}" stroke-width="5"/>`;
  if (p.fala !== undefined) g += elipse(4, -632, 10, 3 + 7 * p.fala, v.pele2);
  else g += `<path d="M-10,-634 Q4,${r1(-634 + 10 * p.boca)} 18,-634" fill="none" stroke="${v.pele2}" stroke-width="5" stroke-linecap="round"/>`;
  return g;
}

// A figura inteira em (x, y), escala e, espelhada quando pedido; `objeto`
// fica entre o tronco e os braços.
export function figura(v, p, objeto, x, y, e, espelho) {
  let g = "";
  for (let i = 0; i < 2; i++) {
    const q = QUADRIS[i], pe = p.pes[i];
    const j = ik(q[0], q[1], pe[0], pe[1], COXA, CANELA, DOBRA_JOELHO[i]);
    g += traco([q, [j.x, j.y], pe], v.calca, 48);
    g += elipse(pe[0] + 14, pe[1] + 4, 38, 18, v.sapato);
  }
  let tronco = retangulo(-82, -590, 164, 290, v.camisa, 60);
  if (v.jaleco) tronco += retangulo(-82, -560, 164, 230, "#FFFFFF", 0, ` opacity="0.92"`) + `<line x1="0" y1="-590" x2="0" y2="-330" stroke="${COR.linha}" stroke-width="4"/>`;
  tronco += retangulo(-18, -612, 36, 34, v.pele, 10);
  tronco += `<g transform="rotate(${r1(p.cabeca)} 0 -612)">${cabeca(v, p)}</g>`;
  g += `<g transform="rotate(${r1(p.tronco)} 0 -330)">${tronco}</g>`;
  g += objeto || "";
  const manga = v.jaleco ? "#FFFFFF" : v.manga;
  for (let i = 0; i < 2; i++) {
    const o = OMBROS[i], m = p.maos[i];
    const c = ik(o[0], o[1], m[0], m[1], BRACO, ANTEBRACO, DOBRA_COTOVELO[i]);
    g += traco([o, [c.x, c.y]], manga, 40) + traco([[c.x, c.y], m], v.pele, 30) + circulo(m[0], m[1], 22, v.pele);
  }
  return `<g transform="translate(${r1(x)},${r1(y)}) scale(${r3(espelho ? -e : e)},${r3(e)})">${g}</g>`;
}

// ---- ações ----
function piscar(s) { return s % 3.1 > 2.95 ? 0.15 : 1; }
function solta(lado, s) { return [lado * (96 + 4 * Math.sin(1.9 * s + lado)), -380]; }
function leva(de, ate, k) { return [de[0] + (ate[0] - de[0]) * k, de[1] + (ate[1] - de[1]) * k]; }
function fracao(x) { return x - Math.floor(x); }
// Brilho de quatro pontas: pontas a 26 nos eixos, cintura 7.
const BRILHO = "0,-26 7,-7 26,0 7,7 0,26 -7,7 -26,0 -7,-7";
function celularPequeno(x, y, ang, k, aceso) {
  let g = retangulo(-40, -70, 80, 140, COR.escuro, 14) + retangulo(-33, -63, 66, 126, aceso ? "#FFFFFF" : COR.tela, 9);
  if (aceso) g += retangulo(-24, -50, 48, 10, COR.verdeClaro, 5) + retangulo(-24, -32, 36, 8, COR.linha, 4) + retangulo(-24, -18, 42, 8, COR.linha, 4);
  return `<g transform="translate(${r1(x)},${r1(y)}) rotate(${r1(ang)}) scale(${r3(k)})">${g}</g>`;
}
// Pose, objeto, enfeite (x, y, e) → SVG, pulo e passo de uma ação no tempo s.
export function acao(nome, s) {
  const bal = 3 * Math.sin(1.7 * s);
  const livre = [solta(-1, s), solta(1, s)];
  const p = { maos: livre.slice(), pes: [[-62, 0], [62, 0]], cabeca: bal, tronco: 0.4 * bal, olhos: 1, boca: 0 };
  const r = { pose: p, objeto: "", enfeite: null, pulo: 0, passo: 0 };
  let k;
  switch (nome) {
    case "dor":
      k = ent(s, 0, 0.5, 0, 1);
      p.maos[1] = leva(livre[1], [30, -642 + 8 * Math.sin(6 * s)], k);
      p.olhos = 0.55; p.boca = -1; p.cabeca = 6 + bal;
      r.enfeite = (x, y, e) => {
        let g = "";
        const dx = (34 + 16 * (0.5 + 0.5 * Math.sin(7.5 * s))) * e;
        for (let i = 0; i < 3; i++) {
          const x0 = x + (110 + 18 * i) * e, y0 = y + (-735 + 30 * i) * e;
          g += traco([[x0, y0], [x0 + dx, y0 + (-12 + 12 * i) * e]], COR.coral, 9, ` opacity="${r3(Math.max(0, 0.5 + 0.5 * Math.sin(7.5 * s + i)))}"`);
        }
        return g;
      };
      break;
    case "pensando":
      k = ent(s, 0, 0.5, 0, 1);
      p.maos[1] = leva(livre[1], [22, -612], k);
      p.maos[0] = leva(livre[0], [46, -452], k);
      p.cabeca = -8 + bal; p.boca = -0.3; p.olhos = piscar(s);
      r.enfeite = (x, y, e) => {
        const b = Math.max(0, ent(s, 0.4, 0.8, 0, 1, mola));
        const g = circulo(-60, 70, 10, "#FFFFFF") + circulo(-36, 40, 16, "#FFFFFF") + elipse(40, -30, 84, 66, "#FFFFFF") +
          texto(40, -2, "?", { tam: 84, peso: 800, cor: COR.azul, anc: "middle" });
        return em(x + 150 * e, y - 900 * e, e * b, g, Math.min(1, b));
      };
      break;
    case "celular":
      k = ent(s, 0, 0.6, 0, 1);
      p.maos[0] = leva(livre[0], [-42, -412], k);
      p.maos[1] = leva(livre[1], [42, -412 + 4 * k * Math.sin(9 * s)], k);
      p.cabeca = 6 - 14 * k + 0.5 * bal; p.olhos = piscar(s);
      r.objeto = celularPequeno(-60 + 60 * k, -330 - 102 * k, -24 + 24 * k, ent(s, 0, 0.25, 0, 1), k > 0.8);
      break;
    case "feliz": {
      const pulo = 22 * Math.abs(Math.sin(5 * s));
      p.maos = [[-150, -770 - pulo], [150, -770 - pulo]];
      p.boca = 1; p.cabeca = 1.5 * bal; p.olhos = piscar(s);
      r.pulo = pulo;
      r.enfeite = (x, y, e) => [[-160, -820], [170, -880], [210, -700], [-200, -660]].map((q, i) =>
        `<g transform="translate(${r1(x + q[0] * e)},${r1(y + q[1] * e - pulo * e)}) scale(${r3((0.6 + 0.4 * Math.sin(6 * s + 1.7 * i)) * e)})"><polygon points="${BRILHO}" fill="${COR.mostarda}"/></g>`).join("");
      break;
    }
    case "preocupado":
      k = ent(s, 0, 0.45, 0, 1);
      p.maos = [leva(livre[0], [-64, -700], k), leva(livre[1], [64, -700], k)];
      p.boca = -1; p.olhos = 0.8; p.cabeca = 4 * Math.sin(3 * s);
      r.enfeite = (x, y, e) => {
        const g = fracao(0.8 * s);
        return `<path transform="translate(${r1(x + 76 * e)},${r1(y + (-760 + 60 * g) * e)}) scale(${r3(e)})" d="M0,-22 C6,-12 14,-2 14,4 C14,10 8,14 0,14 C-8,14 -14,10 -14,4 C-14,-2 -6,-12 0,-22 Z" fill="${COR.janela}" opacity="${r3(1 - g)}"/>`;
      };
      break;
    case "apontando":
      k = ent(s, 0.1, 0.55, 0, 1);
      p.maos = [leva(livre[0], [-70, -360], k), leva(livre[1], [220, -600 + 6 * Math.sin(2.4 * s)], k)];
      p.boca = 0.6; p.cabeca = 4 * k + bal; p.olhos = piscar(s);
      break;
    case "falando":
      p.maos = [[-90 + 30 * Math.sin(3.2 * s), -470 + 24 * Math.cos(3.2 * s)], [90 + 30 * Math.sin(2.6 * s + 1), -480 + 24 * Math.cos(2.6 * s)]];
      p.fala = 0.5 + 0.5 * Math.sin(14 * s); p.olhos = piscar(s);
      break;
    case "acenando":
      p.maos[1] = [150 + 26 * Math.sin(9 * s), -760];
      p.boca = 1; p.olhos = piscar(s);
      break;
    case "andando": {
      const w = 6.5 * s, sw = Math.sin(w), cw = Math.cos(w);
      p.pes = [[46 * sw, -22 * Math.max(0, cw)], [-46 * sw, -22 * Math.max(0, -cw)]];
      p.maos = [[-84 - 34 * sw, -380], [84 + 34 * sw, -380]];
      p.tronco = 2; p.olhos = piscar(s);
      r.passo = 8 * Math.abs(sw);
      break;
    }
    default:
      p.olhos = piscar(s);
  }
  return r;
}
// Um personagem inteiro: a figura erguida pelo pulo e pelo passo e, com
// `enfeites`, o enfeite da ação logo depois, na mesma posição e escala.
function ator(v, nome, x, y, e, espelho, s, enfeites) {
  const r = acao(ACOES.indexOf(nome) >= 0 ? nome : "parado", s);
  const yy = y - r.pulo - r.passo;
  let g = figura(v, r.pose, r.objeto, x, yy, e, espelho);
  if (enfeites && r.enfeite) g += r.enfeite(x, yy, e);
  return g;
}

// ---- lugares ----
function planta(x) {
  const bx = x + 45, by = 1060;
  let g = "";
  for (const [tx, ty] of [[x + 20, 900], [x + 95, 905], [x + 45, 880]]) {
    const mx = (bx + tx) / 2, my = (by + ty) / 2, L = Math.hypot(tx - bx, ty - by);
    const nx = -(ty - by) / L * 26, ny = (tx - bx) / L * 26;
    g += `<path d="M${r1(bx)},${by} Q${r1(mx + nx)},${r1(my + ny)} ${r1(tx)},${ty} Q${r1(mx - nx)},${r1(my - ny)} ${r1(bx)},${by} Z" fill="${COR.verde}"/>`;
  }
  return g + retangulo(x, 1060, 90, 110, COR.coral, 10);
}
function comodo() {
  let g = fundo(COR.parede) + retangulo(0, 1180, LARGURA, ALTURA - 1180, COR.chao);
  for (const y of [1260, 1380, 1530, 1720]) g += retangulo(0, y, LARGURA, 4, COR.chaoLinha);
  return g + retangulo(0, 1160, LARGURA, 24, COR.parede2);
}
const PREDIOS = [[0, 520, 260, COR.parede2], [250, 380, 240, "#E9D9C4"], [480, 600, 220, "#D9E3DC"], [690, 300, 200, "#EADFCF"], [880, 460, 220, "#DDD3E6"]];
const DESENHA_LUGAR = {
  sala() {
    let g = comodo() + retangulo(110, 420, 300, 360, "#FFFFFF", 8) + retangulo(126, 436, 268, 328, COR.janela);
    g += retangulo(256, 436, 8, 328, "#FFFFFF") + retangulo(126, 596, 268, 8, "#FFFFFF");
    for (const x of [600, 730, 860]) g += retangulo(x, 470, 104, 78, COR.mostarda, 0, ` opacity="0.85"`) + retangulo(x + 12, 482, 80, 54, "#FFFFFF");
    return g + planta(880);
  },
  escritorio() {
    let g = comodo() + retangulo(90, 380, 360, 40, COR.parede2);
    [[110, 300, 80, COR.azul], [190, 280, 100, COR.mostarda], [270, 300, 80, COR.verdeClaro], [350, 280, 100, COR.coral]]
      .forEach(([x, y, h, cor]) => { g += retangulo(x, y, 56, h, cor); });
    g += retangulo(640, 440, 300, 200, "#FFFFFF");
    g += traco([[670, 600], [740, 530], [800, 570], [850, 500], [910, 540]], COR.verde, 10);
    const mesa = tom(COR.chao, -0.25), perna = tom(COR.chao, -0.35);
    g += retangulo(630, 1030, 20, 150, perna) + retangulo(990, 1030, 20, 150, perna) + retangulo(600, 1000, 440, 30, mesa);
    return g + retangulo(740, 900, 180, 104, COR.escuro) + retangulo(750, 910, 160, 84, COR.janela);
  },
  loja() {
    let g = comodo();
    const cores = [COR.mostarda, COR.verdeClaro, COR.coral, COR.azul];
    [360, 530, 700].forEach((y, fila) => {
      for (let j = 0; j < 7; j++) {
        const h = [90, 80, 70][(fila + j) % 3];
        g += retangulo(120 + 125 * j, y - h, 80, h, cores[(fila + j) % 4]);
      }
      g += retangulo(90, y, 900, 20, tom(COR.chao, -0.2));
    });
    return g + retangulo(0, 1040, LARGURA, 150, tom(COR.chao, -0.15)) + retangulo(0, 1030, LARGURA, 20, tom(COR.chao, -0.3));
  },
  consultorio() {
    let g = comodo() + retangulo(120, 400, 200, 200, "#FFFFFF", 16);
    g += traco([[220, 440], [220, 560]], COR.verdeClaro, 34) + traco([[160, 500], [280, 500]], COR.verdeClaro, 34);
    g += retangulo(700, 600, 260, 560, "#FFFFFF");
    for (const y of [630, 800, 970]) g += retangulo(720, y, 220, 140, COR.parede2);
    return g + planta(100);
  },
  rua() {
    let g = fundo("#DCEBEC");
    for (const [x, topo, w, cor] of PREDIOS) {
      g += retangulo(x, topo, w, 1200 - topo, cor);
      for (let j = 0; j < Math.floor((1100 - topo) / 120); j++)
        g += retangulo(x + 30, topo + 40 + 120 * j, w - 60, 56, COR.janela, 0, ` opacity="0.8"`);
    }
    g += retangulo(0, 1180, LARGURA, ALTURA - 1180, "#C9C3B8") + retangulo(0, 1170, LARGURA, 20, "#B8B1A5");
    for (let i = 0; i < 5; i++) g += retangulo(40 + 240 * i, 1500, 140, 16, "#FFFFFF", 0, ` opacity="0.7"`);
    return g;
  }
};
// O fundo inteiro de um lugar; nome desconhecido desenha a sala.
export function lugar(nome) {
  return (Object.prototype.hasOwnProperty.call(DESENHA_LUGAR, nome) ? DESENHA_LUGAR[nome] : DESENHA_LUGAR.sala)();
}

// ---- cena "pessoa" ----
function pintaPessoa(c, s, d, ctx) {
  const atores = Array.isArray(c.atores) && c.atores.length > 0 ? c.atores.slice(0, 2) : [{ quem: c.quem, acao: c.acao }];
  const dois = atores.length === 2;
  const comCard = !dois && !!c.card && typeof c.card === "object";
  const u = d > 0 ? Math.max(0, Math.min(1, s / d)) : 1;
  let corpo = lugar(c.lugar);
  atores.forEach((a, i) => {
    a = a && typeof a === "object" ? a : {};
    const nome = ACOES.indexOf(a.acao) >= 0 ? a.acao : "parado";
    let x = dois ? [320, 760][i] : comCard ? 330 : 540;
    if (nome === "andando") x = dois ? x - 200 + 200 * u : -120 + 660 * u;
    corpo += ator(ctx.look(a.quem), nome, x, 1560 + 2 * Math.sin(1.6 * s + i), dois ? 1 : 1.18, dois && i === 1, s, true);
  });
  const z = 1 + 0.07 * u;
  let svg = `<g transform="translate(540,1000) scale(${r4(z)}) translate(-540,-1000)">${corpo}</g>`;
  const sons = [];
  if (comCard) {
    const k = Math.max(0, ent(s, 0.35, 0.8, 0, 1, mola));
    const ls = linhas(c.card.texto, 14).slice(0, 3), h = 130 + 56 * ls.length;
    const nome = c.card.icone || "alerta";
    let card = retangulo(-230, 0, 460, h, "#FFFFFF", 34) + em(-140, h / 2, 1, icone(nome, corDoIcone(nome)));
    ls.forEach((l, j) => { card += texto(-70, 102 + 56 * j, l, { tam: 46, peso: 800 }); });
    svg += em(790, 760 - h / 2, k, card, Math.min(1, k));
    sons.push({ t: 0.35, som: "pop" });
  }
  return { svg, legenda: 1400, sons };
}
