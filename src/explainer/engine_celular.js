// ---- celular ----
// O celular em close, seguro por duas mãos. Cada tela desenha em coordenadas
// próprias (544 × 1114, posta em (268, 348) no quadro) e devolve os toques que
// quer e os seus sons; os polegares seguem esses toques, então dedo, tela e
// som andam juntos.
const CEL_TELA_X = 268, CEL_TELA_Y = 348;
const CEL_FILEIRAS = ["qwertyuiop", "asdfghjkl", "zxcvbnm"];
const CEL_BASE = [{ x: 300, y: 1310 }, { x: 780, y: 1310 }];
const CEL_REPOUSO = [{ x: 372, y: 1168 }, { x: 708, y: 1168 }];
function celNoQuadro(x, y) { return { x: CEL_TELA_X + x, y: CEL_TELA_Y + y }; }
function celDado(v) { return v !== undefined && v !== null && v !== ""; }
function celObjeto(v) { return v && typeof v === "object" ? v : {}; }

// A tecla de um caractere (sem acento, minúsculo); o que não tem tecla vai
// para a barra de espaço.
function teclaDe(ch) {
  const l = String(ch).toLowerCase().normalize("NFD").replace(/[\u0300-\u036f]/g, "");
  if (l.length === 1)
    for (let r = 0; r < 3; r++) {
      const c = CEL_FILEIRAS[r].indexOf(l);
      if (c >= 0) return { x: 36 + 52 * (r === 2 ? c + 1 : c) + 26 * r, y: 824 + 84 * r };
    }
  return { x: 270, y: 1069 };
}
function teclado(lit) {
  let g = `<rect y="760" width="544" height="354" fill="#DAD6CE"/>`;
  g += `<rect x="14" y="958" width="68" height="68" rx="10" fill="#C4BFB5"/><rect x="462" y="958" width="68" height="68" rx="10" fill="#C4BFB5"/>`;
  CEL_FILEIRAS.forEach(row => Array.from(row).forEach(ch => {
    const p = teclaDe(ch), on = !!lit && lit.x === p.x && lit.y === p.y;
    g += `<rect x="${p.x - 22}" y="${p.y - 34}" width="44" height="68" rx="10" fill="${on ? COR.azul : "#FFFFFF"}"/>`;
    g += texto(p.x, p.y + 11, ch, { tam: 28, peso: 600, anc: "middle", cor: on ? "#FFFFFF" : COR.tinta });
  }));
  const sp = !!lit && lit.x === 270 && lit.y === 1069;
  return g + `<rect x="120" y="1044" width="300" height="50" rx="12" fill="${sp ? COR.azul : "#FFFFFF"}"/>`;
}
function celBarra(titulo) {
  return `<rect width="544" height="150" fill="#FFFFFF"/>` + texto(40, 112, titulo, { tam: 38, peso: 800 });
}
function celEstrela(x, y, k, cor) {
  return `<polygon transform="translate(${r1(x)},${r1(y)}) scale(${r3(k)})" points="0,-24 7,-7 25,-7 11,4 16,22 0,11 -16,22 -11,4 -25,-7 -7,-7" fill="${cor}"/>`;
}
// Alfinete em gota, de pé sobre a ponta (0, 0).
function celAlfinete(cor) {
  return `<path d="M0,0 C-6,-14 -20,-26 -20,-42 A20,20 0 1 1 20,-42 C20,-26 6,-14 0,0 Z" fill="${cor}"/>` + circulo(0, -40, 9, "#FFFFFF");
}

const TELAS = {
  busca(c, s, d) {
    const q = Array.from(String(celDado(c.busca) ? c.busca : "buscar")).slice(0, 32), n = q.length;
    const passo = Math.min(0.1, 0.42 * d / Math.max(1, n)), t0 = 0.55;
    const letras = s < t0 ? 0 : passo > 0 ? Math.min(n, Math.floor((s - t0) / passo) + 1) : n;
    const res = lista(c.resultados, 3).map(celObjeto), tR = t0 + n * passo + 0.3;
    const r = res.length ? ent(s, tR, tR + 0.9, 0, 1) : 0;
    const toca = Number.isInteger(c.tocar) && c.tocar >= 0 && c.tocar < res.length;
    const tT = Math.min(d - 0.5, tR + 1.5), tapa = toca && tT > tR + 0.9;
    const alvo = toca ? { x: 430, y: 588 + 196 * c.tocar } : null;
    const toques = q.map((ch, i) => { const k = teclaDe(ch); return { t: t0 + i * passo, p: celNoQuadro(k.x, k.y), tap: false }; });
    const sons = q.map((ch, i) => ({ t: t0 + i * passo, som: "tecla" }));
    if (tapa) {
      toques.push({ t: tT, p: celNoQuadro(alvo.x, alvo.y), tap: true });
      sons.push({ t: tT, som: "plim" });
    }
    if (res.length) sons.push({ t: tR, som: "air" });

    let g = `<rect width="544" height="1114" fill="${COR.tela}"/><rect x="30" y="60" width="484" height="84" rx="42" fill="#FFFFFF" stroke="${COR.linha}" stroke-width="3"/>`;
    g += `<circle cx="78" cy="102" r="16" fill="none" stroke="${COR.cinza}" stroke-width="5"/><line x1="89.3" y1="113.3" x2="102" y2="126" stroke="${COR.cinza}" stroke-width="5" stroke-linecap="round"/>`;
    g += texto(120, 114, q.slice(0, letras).join(""), { tam: 32, peso: 600 });
    if (r === 0) {
      if (letras < n && Math.floor(2.2 * s) % 2 === 0)
        g += `<rect x="${r1(124 + 15.6 * letras)}" y="84" width="3" height="36" fill="${COR.azul}"/>`;
      if (letras >= 4) {
        const sug = Array.isArray(c.sugestoes) ? c.sugestoes.slice(0, 3) : [q.join("")];
        sug.forEach((t, i) => {
          const op = Math.max(0, Math.min(1, (letras - 4 - i) / 2));
          if (op <= 0) return;
          g += `<g opacity="${r3(op)}"><circle cx="70" cy="${214 + 80 * i}" r="12" fill="none" stroke="${COR.cinza}" stroke-width="4"/>`;
          g += texto(104, 224 + 80 * i, corta(t, 26), { tam: 30, peso: 500 });
          g += `<rect x="30" y="${256 + 80 * i}" width="484" height="2" fill="${COR.linha}"/></g>`;
        });
      }
      let lit = null;
      q.forEach((ch, i) => { const t = t0 + i * passo; if (t <= s && s < t + passo) lit = teclaDe(ch); });
      g += teclado(lit);
    } else {
      g += `<g opacity="${r3(Math.min(1, 2 * r))}"><rect x="30" y="170" width="484" height="300" rx="26" fill="#E4EDE5"/>`;
      for (const [x1, y1, x2, y2] of [[30, 260, 514, 230], [30, 380, 514, 420], [170, 170, 210, 470], [360, 170, 330, 470]])
        g += `<line x1="${x1}" y1="${y1}" x2="${x2}" y2="${y2}" stroke="#FFFFFF" stroke-width="14"/>`;
      const pinos = [[150, 290], [380, 230], [300, 400]];
      res.forEach((it, i) => {
        const v = Math.max(0, Math.min(1, 3 * r - i));
        if (v > 0) g += `<g transform="translate(${pinos[i][0]},${r1(pinos[i][1] - 40 * (1 - v))}) scale(${r3(v)})">${celAlfinete(it.apagado ? "#B9B4AA" : COR.coral)}</g>`;
      });
      res.forEach((it, i) => {
        const v = Math.max(0, Math.min(1, 3 * r - i)), y = 500 + 196 * i;
        const marcado = toca && c.tocar === i && s >= tT;
        g += `<g transform="translate(${r1((1 - v) * 560)},0)" opacity="${r3(v)}"><rect x="30" y="${y}" width="484" height="176" rx="26" fill="${it.apagado ? "#ECE9E3" : "#FFFFFF"}" stroke="${marcado ? COR.azul : COR.linha}" stroke-width="${marcado ? 6 : 3}"/>`;
        g += `<rect x="50" y="${y + 20}" width="118" height="136" rx="16" fill="${it.apagado ? "#D8D4CC" : COR.verdeClaro}"/>`;
        if (!it.apagado)
          g += `<polyline points="62,${y + 136} 92,${y + 88} 110,${y + 110} 132,${y + 74} 156,${y + 136}" fill="none" stroke="#FFFFFF" stroke-width="6" stroke-linejoin="round" stroke-linecap="round" opacity="0.85"/>`;
        g += texto(188, y + 58, corta(it.nome, 21), { tam: 29, peso: 800, cor: it.apagado ? COR.cinza : COR.tinta });
        if (celDado(it.nota)) g += texto(188, y + 100, it.nota + " ★", { tam: 28, peso: 600, cor: it.apagado ? COR.cinza : "#B88A00" });
        if (celDado(it.status)) g += texto(188, y + 140, it.status, { tam: 28, peso: 700, cor: /fech/i.test(String(it.status)) ? COR.coral : COR.verde });
        g += `</g>`;
      });
      g += `</g>`;
    }
    if (toca && s >= tT) {
      const k = ent(s, tT, tT + 0.6, 0, 1);
      if (k < 1) g += `<circle cx="${alvo.x}" cy="${alvo.y}" r="${r1(24 + 80 * k)}" fill="none" stroke="${COR.azul}" stroke-width="6" opacity="${r3(1 - k)}"/>`;
    }
    return { svg: g, toques, sons };
  },
  whatsapp(c, s, d) {
    const ms = lista(c.mensagens, 6).map(celObjeto), passo = Math.max(0.5, (d - 0.9) / Math.max(1, ms.length));
    let g = `<rect width="544" height="1114" fill="#EFE7DC"/><rect width="544" height="150" fill="${COR.verde}"/>` + circulo(76, 96, 30, COR.verdeClaro);
    g += texto(124, 92, corta(celDado(c.contato) ? c.contato : "Cliente", 20), { tam: 32, peso: 800, cor: "#FFFFFF" });
    g += texto(124, 126, "online", { tam: 22, peso: 500, cor: "#DDEFEA" });
    let y = 190;
    const sons = [], toques = [];
    ms.forEach((m, i) => {
      const t = 0.6 + i * passo, eu = m.de === "eu";
      sons.push({ t, som: eu ? "air" : "plim" });
      if (eu) toques.push({ t: t - 0.15, p: celNoQuadro(480, 1060), tap: true });
      const v = ent(s, t, t + 0.35, 0, 1, mola);
      const ls = linhas(m.texto, 22).slice(0, 4), h = 40 + 38 * ls.length;
      const w = Math.min(440, 60 + 16.5 * Math.max(0, ...ls.map(l => Array.from(l).length)));
      if (!eu && s >= t - 0.5 && s < t) {
        g += `<rect x="30" y="${y}" width="110" height="60" rx="24" fill="#FFFFFF"/>`;
        [62, 84, 106].forEach((x, k) => { g += `<circle cx="${x}" cy="${y + 30}" r="7" fill="${COR.cinza}" opacity="${r3(0.4 + 0.6 * Math.abs(Math.sin(6 * s + k)))}"/>`; });
      }
      if (v > 0) {
        const canto = eu ? 514 : 30, x = eu ? 514 - w : 30;
        let b = `<rect width="${r1(w)}" height="${h}" rx="22" fill="${eu ? "#D5F2D0" : "#FFFFFF"}"/>`;
        ls.forEach((l, k) => { b += texto(26, 52 + 38 * k, l, { tam: 28, peso: 500 }); });
        if (celDado(m.hora)) b += texto(w - 20, h - 12, m.hora, { tam: 18, peso: 500, cor: COR.cinza, anc: "end" });
        g += `<g transform="translate(${canto},${y}) scale(${r3(v)}) translate(${r1(x - canto)},0)" opacity="${r3(Math.min(1, v))}">${b}</g>`;
      }
      y += h + 22;
    });
    g += `<rect x="20" y="1030" width="410" height="64" rx="32" fill="#FFFFFF"/>` + texto(50, 1072, "Mensagem", { tam: 26, peso: 500, cor: COR.cinza }) + circulo(480, 1062, 34, COR.verde);
    g += `<path d="M464,1062 L495,1062 M483,1049 L496,1062 L483,1075" fill="none" stroke="#FFFFFF" stroke-width="6" stroke-linecap="round" stroke-linejoin="round"/>`;
    return { svg: g, toques, sons };
  },
  direct(c, s, d) {
    const its = lista(c.itens, 6).map(celObjeto), n = its.length, passo = Math.min(0.45, 0.6 * d / Math.max(1, n));
    let g = `<rect width="544" height="1114" fill="#FFFFFF"/>` + celBarra(celDado(c.titulo) ? c.titulo : "Mensagens");
    const naoLidas = its.filter(it => it.nao_lida).length;
    if (naoLidas > 0) {
      const conta = Math.round(ent(s, 0.5, 0.5 + n * passo, 0, naoLidas, x => x));
      g += circulo(470, 100, 28, COR.coral) + texto(470, 110, String(conta), { tam: 28, peso: 800, cor: "#FFFFFF", anc: "middle" });
    }
    const sons = [];
    its.forEach((it, i) => {
      sons.push({ t: 0.5 + i * passo, som: "tique" });
      const v = ent(s, 0.5 + i * passo, 0.85 + i * passo, 0, 1), y = 190 + 140 * i;
      if (v <= 0) return;
      g += `<g transform="translate(${r1((1 - v) * 80)},0)" opacity="${r3(v)}">` + circulo(80, y + 56, 44, [COR.mostarda, COR.verdeClaro, COR.coral, COR.azul][i % 4]);
      g += texto(148, y + 46, corta(it.nome, 18), { tam: 30, peso: it.nao_lida ? 800 : 600 });
      g += texto(148, y + 86, corta(it.texto, 24), { tam: 26, peso: it.nao_lida ? 700 : 500, cor: it.nao_lida ? COR.tinta : COR.cinza });
      if (celDado(it.tempo)) g += texto(500, y + 46, it.tempo, { tam: 22, peso: 500, cor: COR.cinza, anc: "end" });
      if (it.nao_lida) g += circulo(496, y + 78, 11, "#3B82F6");
      g += `</g>`;
    });
    return { svg: g, toques: [], sons };
  },
  notificacoes(c, s, d) {
    const its = lista(c.itens, 5).map(celObjeto), passo = Math.min(0.6, 0.7 * d / Math.max(1, its.length));
    let g = `<rect width="544" height="1114" fill="#2F3B52"/>` + texto(272, 250, celDado(c.hora) ? c.hora : "08:12", { tam: 130, peso: 700, cor: "#FFFFFF", anc: "middle" });
    g += texto(272, 300, celDado(c.data) ? c.data : "segunda-feira", { tam: 28, peso: 500, cor: "#C9D1E0", anc: "middle" });
    const sons = [];
    its.forEach((it, i) => {
      sons.push({ t: 0.4 + i * passo, som: "plim" });
      const v = ent(s, 0.4 + i * passo, 0.75 + i * passo, 0, 1, mola), y = 360 + 140 * i;
      if (v <= 0) return;
      g += `<g transform="translate(0,${r1(-(1 - v) * 60)})" opacity="${r3(Math.min(1, v))}"><rect x="24" y="${y}" width="496" height="122" rx="26" fill="#FFFFFF" opacity="0.94"/>`;
      g += `<rect x="46" y="${y + 22}" width="40" height="40" rx="10" fill="${[COR.verde, COR.coral, COR.azul, COR.mostarda][i % 4]}"/>`;
      g += texto(100, y + 52, corta(it.app, 20), { tam: 22, peso: 700, cor: COR.cinza }) + texto(46, y + 98, corta(it.texto, 30), { tam: 26, peso: 600 }) + `</g>`;
    });
    return { svg: g, toques: [], sons };
  },
  avaliacoes(c, s, d) {
    const its = lista(c.itens, 3).map(celObjeto), passo = Math.min(0.9, 0.6 * d / Math.max(1, its.length));
    const nota = typeof c.nota === "number" && isFinite(c.nota) ? c.nota : 4.8;
    let g = `<rect width="544" height="1114" fill="${COR.tela}"/>` + celBarra(corta(celDado(c.empresa) ? c.empresa : "Avaliações", 20));
    const agora = ent(s, 0.2, 1.0, 0, nota, saida), cheias = Math.round(agora);
    g += texto(60, 300, numeroTexto(agora, false), { tam: 110, peso: 800 });
    for (let k = 0; k < 5; k++) g += celEstrela(270 + 48 * k, 252, 0.8, k < cheias ? COR.mostarda : COR.linha);
    g += texto(270, 310, (celDado(c.total) ? c.total : 120) + " avaliações", { tam: 24, peso: 500, cor: COR.cinza });
    const sons = [];
    its.forEach((it, i) => {
      sons.push({ t: 0.7 + i * passo, som: "tique" });
      const v = ent(s, 0.7 + i * passo, 1.05 + i * passo, 0, 1), y = 360 + 240 * i;
      if (v <= 0) return;
      const estrelas = typeof it.estrelas === "number" ? it.estrelas : 5;
      g += `<g transform="translate(0,${r1((1 - v) * 40)})" opacity="${r3(v)}"><rect x="24" y="${y}" width="496" height="${it.resposta === false ? 220 : 200}" rx="22" fill="#FFFFFF"/>`;
      g += circulo(70, y + 48, 24, [COR.verdeClaro, COR.mostarda, COR.azul][i % 3]) + texto(108, y + 58, corta(it.nome, 18), { tam: 26, peso: 700 });
      for (let k = 0; k < 5; k++) g += celEstrela(400 + 24 * k, y + 48, 0.42, k < estrelas ? COR.mostarda : COR.linha);
      linhas(it.texto, 30).slice(0, 2).forEach((l, k) => { g += texto(48, y + 112 + 34 * k, l, { tam: 25, peso: 500 }); });
      if (it.resposta === false) g += `<rect x="48" y="${y + 166}" width="190" height="36" rx="18" fill="#FBE3DE"/>` + texto(143, y + 191, "Sem resposta", { tam: 20, peso: 700, cor: COR.coral, anc: "middle" });
      g += `</g>`;
    });
    return { svg: g, toques: [], sons };
  },
  painel(c, s) {
    let g = `<rect width="544" height="1114" fill="${COR.tela}"/>` + celBarra(corta(celDado(c.titulo) ? c.titulo : "Painel", 20));
    lista(c.numeros, 2).map(celObjeto).forEach((nr, i) => {
      const v = ent(s, 0.3 + 0.3 * i, 1.4 + 0.3 * i, 0, 1, saida);
      const val = typeof nr.valor === "number" ? milhares(Math.round(nr.valor * v)) : (v > 0.5 && celDado(nr.valor) ? String(nr.valor) : "");
      g += `<rect x="${24 + 256 * i}" y="180" width="240" height="180" rx="22" fill="#FFFFFF"/>` + texto(48 + 256 * i, 228, corta(nr.rotulo, 14), { tam: 22, peso: 600, cor: COR.cinza });
      g += texto(48 + 256 * i, 310, (nr.prefixo || "") + val + (nr.sufixo || ""), { tam: 58, peso: 800, cor: i ? COR.verde : COR.tinta });
    });
    const bs = lista(c.barras, 6).map(celObjeto);
    if (bs.length) {
      const valor = b => typeof b.valor === "number" && isFinite(b.valor) ? b.valor : 0;
      const M = Math.max(1, ...bs.map(valor)), w = 440 / bs.length;
      g += `<rect x="24" y="390" width="496" height="420" rx="22" fill="#FFFFFF"/>`;
      bs.forEach((b, i) => {
        const h = Math.max(0, 300 * valor(b) / M * ent(s, 0.6 + 0.12 * i, 1.4 + 0.12 * i, 0, 1, saida));
        g += `<rect x="${r1(52 + i * w)}" y="${r1(760 - h)}" width="${r1(w - 18)}" height="${r1(h)}" rx="10" fill="${i === bs.length - 1 ? COR.verde : COR.verdeClaro}"/>`;
        g += texto(52 + i * w + (w - 18) / 2, 794, corta(b.rotulo, 4), { tam: 20, peso: 600, cor: COR.cinza, anc: "middle" });
      });
    }
    return { svg: g, toques: [], sons: [{ t: 0.3, som: "air" }] };
  }
};
function celTela(c, s, d) {
  const nome = typeof c.tela === "string" && Object.prototype.hasOwnProperty.call(TELAS, c.tela) ? c.tela : "busca";
  return TELAS[nome](c, s, d);
}

// Trilhas dos polegares (0 esquerdo, 1 direito): pontos {t, p} no quadro.
// O que é à esquerda e não é toque de escolha vai para o esquerdo; após um
// toque de escolha o polegar fica sobre o que apertou.
function celTrilhas(toques) {
  const tr = [[{ t: 0.3, p: CEL_REPOUSO[0] }], [{ t: 0.3, p: CEL_REPOUSO[1] }]];
  const segura = [false, false];
  for (const k of toques) {
    const lado = k.p.x < 540 && !k.tap ? 0 : 1, trilha = tr[lado];
    if (k.t - trilha[trilha.length - 1].t > 0.6) trilha.push({ t: k.t - 0.3, p: CEL_REPOUSO[lado] });
    trilha.push({ t: k.t, p: k.p });
    segura[lado] = !!k.tap;
    if (k.tap) trilha.push({ t: k.t + 0.35, p: k.p });
  }
  tr.forEach((trilha, lado) => {
    if (lado === 0 || !segura[lado]) trilha.push({ t: trilha[trilha.length - 1].t + 0.3, p: CEL_REPOUSO[lado] });
  });
  return tr;
}
function celPosicao(trilha, s) {
  if (s <= trilha[0].t) return trilha[0].p;
  for (let i = 1; i < trilha.length; i++) {
    if (s >= trilha[i].t) continue;
    const a = trilha[i - 1], b = trilha[i], k = ent(s, a.t, b.t, 0, 1);
    return { x: a.p.x + (b.p.x - a.p.x) * k, y: a.p.y + (b.p.y - a.p.y) * k };
  }
  return trilha[trilha.length - 1].p;
}
// Quanto a mão direita sobe para alcançar o primeiro toque de escolha no alto.
function celAlcance(toques, s) {
  const k = toques.find(x => x.tap && x.p.y < 1100);
  if (!k) return 0;
  return ent(s, k.t - 0.55, k.t - 0.1, 0, Math.min(330, Math.max(0, 1310 - k.p.y - 170)));
}
// Cotovelo de dois ossos: a mesma junta das pessoas.
function celJunta(raiz, alvo, a, b, lado) { return ik(raiz.x, raiz.y, alvo.x, alvo.y, a, b, lado); }
// Polegar: base, junta e ponta; a ponta para a 191 da base quando o alvo é mais longe.
function celPolegar(base, alvo, lado) {
  const dx = alvo.x - base.x, dy = alvo.y - base.y, dist = Math.hypot(dx, dy);
  const ponta = dist > 191 ? { x: base.x + dx * 191 / dist, y: base.y + dy * 191 / dist } : { x: alvo.x, y: alvo.y };
  return { base, junta: celJunta(base, ponta, 100, 92, lado), ponta };
}
// Onde estão as duas mãos no instante s: pontas, juntas, bases e o alcance.
function celMaos(toques, s) {
  const tr = celTrilhas(toques), alcance = celAlcance(toques, s);
  const bases = [CEL_BASE[0], { x: CEL_BASE[1].x, y: CEL_BASE[1].y - alcance }];
  return { alcance, polegares: [0, 1].map(l => celPolegar(bases[l], celPosicao(tr[l], s), l === 0 ? 1 : -1)) };
}
function celEntrada(s) {
  return { sobe: (1 - ent(s, 0, 0.55, 0, 1, saida)) * 1300, gira: ent(s, 0, 0.7, 7, 0) };
}
function celDesenhaMao(v) {
  let g = `<path d="M-47,2200 L118,1600 Q113.5,1500 215,1520 Q292,1512 330,1548 L312,2200 Z" fill="${v.camisa}"/>`;
  g += `<path d="M118,1600 Q113.5,1500 215,1520 Q292,1512 330,1548 L328.6,1600 Z" fill="${tom(v.camisa, -0.12)}"/>`;
  g += `<path d="M196,1570 C180,1440 178,1300 200,1250 C222,1200 316,1196 334,1250 C348,1340 338,1480 318,1566 Z" fill="${v.pele}"/>`;
  return g + `<path d="M214,1300 Q224,1420 222,1530" fill="none" stroke="${v.pele2}" stroke-width="5" stroke-linecap="round" opacity="0.35"/>`;
}
function celDesenhaPolegar(p, v) {
  const ang = Math.atan2(p.ponta.y - p.junta.y, p.ponta.x - p.junta.x);
  const ux = Math.cos(ang), uy = Math.sin(ang);
  const osso = (a, b, w) => `<line x1="${r1(a.x)}" y1="${r1(a.y)}" x2="${r1(b.x)}" y2="${r1(b.y)}" stroke="${v.pele}" stroke-width="${w}" stroke-linecap="round"/>`;
  return osso(p.base, p.junta, 70) + osso(p.junta, p.ponta, 56) +
    `<ellipse cx="${r1(p.ponta.x - 8 * ux)}" cy="${r1(p.ponta.y - 8 * uy)}" rx="17" ry="13" fill="#FFFFFF" opacity="0.3" transform="rotate(${r1(ang * 180 / Math.PI)} ${r1(p.ponta.x - 8 * ux)} ${r1(p.ponta.y - 8 * uy)})"/>`;
}
function pintaCelular(c, s, d, ctx) {
  const tela = celTela(c, s, d);
  const v = ctx.look(c.quem);
  const maos = celMaos(tela.toques, s), e = celEntrada(s);
  let g = `<rect x="250" y="330" width="580" height="1150" rx="70" fill="${COR.escuro}"/>`;
  g += `<clipPath id="celTela"><rect x="268" y="348" width="544" height="1114" rx="56"/></clipPath>`;
  g += `<g clip-path="url(#celTela)"><rect x="268" y="348" width="544" height="1114" rx="56" fill="${COR.tela}"/><g transform="translate(268,348)">${tela.svg}</g></g>`;
  const mao = celDesenhaMao(v);
  g += mao + celDesenhaPolegar(maos.polegares[0], v);
  g += `<g transform="translate(0,${r1(-maos.alcance)}) translate(1080,0) scale(-1,1)">${mao}</g>` + celDesenhaPolegar(maos.polegares[1], v);
  const svg = fundo(COR.parede2) + `<g transform="translate(0,${r1(e.sobe)}) rotate(${r3(e.gira)} 540 1400)">${g}</g>`;
  return { svg, legenda: 1640, sons: tela.sons };
}
