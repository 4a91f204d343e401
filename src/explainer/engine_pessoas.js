// ---- pessoas e lugares ----
// Uma figura plana: pernas, tronco, braços, cabeça e cabelo; a ação muda
// braços e rosto, e tudo balança devagar.
function ator(v, acao, x, y, k, espelho, s, enfeites) {
  const bal = 4 * Math.sin(1.8 * s);
  let g = "";
  g += `<rect x="-58" y="-420" width="46" height="420" rx="22" fill="${v.calca}"/><rect x="12" y="-420" width="46" height="420" rx="22" fill="${v.calca}"/>`;
  g += `<ellipse cx="-40" cy="-6" rx="40" ry="18" fill="${v.sapato}"/><ellipse cx="40" cy="-6" rx="40" ry="18" fill="${v.sapato}"/>`;
  const corpo = v.jaleco ? "#FFFFFF" : v.camisa;
  g += `<rect x="-92" y="${r1(-800 + bal)}" width="184" height="420" rx="70" fill="${corpo}"/>`;
  const braco = (lado, ang) => `<g transform="translate(${lado * 86},${r1(-740 + bal)}) rotate(${r1(ang)})"><rect x="-22" y="0" width="44" height="300" rx="22" fill="${v.jaleco ? "#F2F2F2" : v.manga}"/><circle cy="300" r="28" fill="${v.pele}"/></g>`;
  const onda = Math.sin(6 * s) * 20;
  const angs = {
    parado: [8, -8], dor: [40, -40], pensando: [150, -8], celular: [140, -140], feliz: [150, -150],
    preocupado: [30, -30], apontando: [8, -100], falando: [20 + onda / 2, -20], acenando: [8, -160 + onda], andando: [20 * Math.sin(4 * s), -20 * Math.sin(4 * s)]
  };
  const a = angs[acao] || angs.parado;
  g += braco(-1, a[0]) + braco(1, a[1]);
  const cy = -900 + bal;
  g += `<rect x="-24" y="${r1(cy + 60)}" width="48" height="60" fill="${v.pele}"/>`;
  g += circulo(0, cy, 100, v.pele);
  if (v.tipo !== "careca") {
    g += `<path d="M-104,${r1(cy)} C-104,${r1(cy - 140)} 104,${r1(cy - 140)} 104,${r1(cy)} C80,${r1(cy - 60)} -80,${r1(cy - 60)} -104,${r1(cy)} Z" fill="${v.cabelo}"/>`;
    if (v.tipo === "longo") g += `<rect x="-108" y="${r1(cy - 20)}" width="40" height="200" rx="20" fill="${v.cabelo}"/><rect x="68" y="${r1(cy - 20)}" width="40" height="200" rx="20" fill="${v.cabelo}"/>`;
    if (v.tipo === "coque") g += circulo(0, cy - 130, 46, v.cabelo);
    if (v.tipo === "cacheado") for (let i = -3; i <= 3; i++) g += circulo(i * 32, cy - 95 + Math.abs(i) * 8, 34, v.cabelo);
  }
  g += circulo(-34, cy + 6, 9, COR.tinta) + circulo(34, cy + 6, 9, COR.tinta);
  if (v.oculos) g += `<circle cx="-34" cy="${r1(cy + 6)}" r="26" fill="none" stroke="${COR.tinta}" stroke-width="6"/><circle cx="34" cy="${r1(cy + 6)}" r="26" fill="none" stroke="${COR.tinta}" stroke-width="6"/>`;
  if (v.barba) g += `<path d="M-80,${r1(cy + 20)} C-70,${r1(cy + 120)} 70,${r1(cy + 120)} 80,${r1(cy + 20)} C40,${r1(cy + 70)} -40,${r1(cy + 70)} -80,${r1(cy + 20)} Z" fill="${v.cabelo}"/>`;
  const triste = acao === "dor" || acao === "preocupado";
  const boca = acao === "falando" ? 10 + 8 * Math.abs(Math.sin(9 * s)) : 0;
  if (boca) g += `<ellipse cx="0" cy="${r1(cy + 50)}" rx="20" ry="${r1(boca)}" fill="${v.pele2}"/>`;
  else g += `<path d="M-26,${r1(cy + 50)} Q0,${r1(cy + (triste ? 30 : 74))} 26,${r1(cy + 50)}" fill="none" stroke="${v.pele2}" stroke-width="7" stroke-linecap="round"/>`;
  if (acao === "celular") g += `<rect x="-40" y="${r1(cy + 130)}" width="80" height="140" rx="14" fill="${COR.escuro}"/>`;
  if (enfeites && acao === "pensando") g += circulo(150, cy - 140, 40, "#FFFFFF") + circulo(110, cy - 70, 16, "#FFFFFF");
  if (enfeites && acao === "dor") g += `<path d="M120,${r1(cy - 60)} q12,24 0,34 q-12,-10 0,-34 Z" fill="${COR.janela}"/>`;
  return `<g transform="translate(${r1(x)},${y}) scale(${espelho ? -r3(k) : r3(k)},${r3(k)})">${g}</g>`;
}
function lugar(nome) {
  let g = fundo(COR.parede) + `<rect y="1500" width="1080" height="420" fill="${COR.chao}"/>`;
  for (let i = 1; i < 5; i++) g += `<rect y="${1500 + i * 84}" width="1080" height="4" fill="${COR.chaoLinha}"/>`;
  g += `<rect y="1470" width="1080" height="30" fill="${COR.parede2}"/>`;
  if (nome === "rua") return fundo(COR.janela) + `<rect y="1300" width="1080" height="620" fill="${COR.cinza}"/><rect x="80" y="500" width="360" height="800" fill="${COR.parede2}"/><rect x="620" y="640" width="380" height="660" fill="${COR.parede}"/>`;
  g += `<rect x="640" y="320" width="320" height="400" rx="12" fill="${COR.moldura}"/><rect x="660" y="340" width="280" height="360" fill="${COR.janela}"/>`;
  if (nome === "escritorio") g += `<rect x="80" y="1180" width="440" height="40" fill="${COR.chaoLinha}"/><rect x="180" y="980" width="240" height="180" rx="12" fill="${COR.escuro}"/>`;
  if (nome === "loja") g += `<rect x="60" y="360" width="440" height="70" rx="12" fill="${COR.moldura}"/><rect x="60" y="1160" width="520" height="310" fill="${COR.verdeClaro}"/>`;
  if (nome === "consultorio") g += `<rect x="100" y="360" width="200" height="260" fill="${COR.moldura}"/><rect x="180" y="420" width="40" height="140" fill="${COR.coral}"/><rect x="130" y="470" width="140" height="40" fill="${COR.coral}"/>`;
  if (!nome || nome === "sala") g += `<rect x="60" y="1200" width="520" height="200" rx="40" fill="${COR.azul}"/><rect x="60" y="1120" width="520" height="120" rx="40" fill="${tom(COR.azul, 0.2)}"/>`;
  return g;
}
function pintaPessoa(c, s, d, ctx) {
  const atores = Array.isArray(c.atores) ? c.atores.slice(0, 2) : [{ quem: c.quem, acao: c.acao }];
  let corpo = lugar(LUGARES.indexOf(c.lugar) >= 0 ? c.lugar : "sala");
  const xs = atores.length === 2 ? [330, 750] : [c.card ? 330 : 540];
  atores.forEach((a, i) => { a = a || {}; corpo += ator(ctx.look(a.quem), ACOES.indexOf(a.acao) >= 0 ? a.acao : "parado", xs[i], 1780, 0.9, i === 1, s, true); });
  const sons = [];
  if (atores.length === 1 && c.card) {
    const k = Math.max(0, ent(s, 0.35, 0.8, 0, 1, mola));
    const nome = c.card.icone || "check";
    let card = `<rect x="-190" y="-120" width="380" height="240" rx="36" fill="#FFFFFF"/>` + em(0, -40, 1, icone(nome, corDoIcone(nome)));
    linhas(c.card.texto, 14).slice(0, 2).forEach((l, j) => { card += texto(0, 50 + 42 * j, l, { tam: 36, peso: 800, anc: "middle" }); });
    corpo += em(800, 700, k, card, Math.min(1, k));
    sons.push({ t: 0.35, som: "pop" });
  }
  const z = d > 0 ? 1 + 0.07 * Math.max(0, Math.min(1, s / d)) : 1;
  const svg = `<g transform="translate(540,1000) scale(${r4(z)}) translate(-540,-1000)">${corpo}</g>`;
  return { svg, legenda: 1400, sons };
}
