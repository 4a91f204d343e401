// ---- celular ----
function teclaDe(ch) {
  const l = String(ch).toLowerCase().normalize("NFD").replace(/[\u0300-\u036f]/g, "");
  const rows = ["qwertyuiop", "asdfghjkl", "zxcvbnm"];
  for (let r = 0; r < 3; r++) {
    const c = rows[r].indexOf(l);
    if (l.length === 1 && c >= 0) return { x: 36 + 52 * (r === 2 ? c + 1 : c) + 26 * r, y: 824 + 84 * r };
  }
  return { x: 270, y: 1069 };
}
function teclado(lit) {
  let g = `<rect y="760" width="544" height="354" fill="#DAD6CE"/>`;
  const rows = ["qwertyuiop", "asdfghjkl", "zxcvbnm"];
  rows.forEach((row, r) => Array.from(row).forEach(ch => {
    const p = teclaDe(ch), on = lit && lit.x === p.x && lit.y === p.y;
    g += `<rect x="${p.x - 22}" y="${p.y - 34}" width="44" height="68" rx="10" fill="${on ? COR.azul : "#FFFFFF"}"/>`;
    g += texto(p.x, p.y + 11, ch, { tam: 28, peso: 600, anc: "middle", cor: on ? "#FFFFFF" : COR.tinta });
  }));
  const sp = lit && lit.x === 270 && lit.y === 1069;
  return g + `<rect x="120" y="1044" width="300" height="50" rx="12" fill="${sp ? COR.azul : "#FFFFFF"}"/>`;
}
const TELAS = {
  busca(c, s, d) {
    const q = Array.from(String(c.busca || "buscar")).slice(0, 32), n = q.length;
    const passo = Math.min(0.1, 0.42 * d / Math.max(1, n)), t0 = 0.55;
    const letras = s < t0 ? 0 : Math.min(n, Math.floor((s - t0) / passo) + 1);
    const res = lista(c.resultados, 3), tR = t0 + n * passo + 0.3;
    const r = res.length ? ent(s, tR, tR + 0.9, 0, 1, x => x) : 0;
    const sons = q.map((ch, i) => ({ t: t0 + i * passo, som: "tecla" }));
    const toca = Number.isInteger(c.tocar) && c.tocar >= 0 && c.tocar < res.length;
    const tT = Math.min(d - 0.5, tR + 1.5);
    if (toca && tT > tR + 0.9) sons.push({ t: tT, som: "plim" });
    if (res.length) sons.push({ t: tR, som: "air" });
    let g = `<rect width="544" height="1114" fill="${COR.tela}"/><rect x="30" y="60" width="484" height="84" rx="42" fill="#FFFFFF" stroke="${COR.linha}" stroke-width="3"/>`;
    g += `<circle cx="78" cy="102" r="16" fill="none" stroke="${COR.cinza}" stroke-width="5"/>`;
    g += texto(120, 114, q.slice(0, letras).join(""), { tam: 32, peso: 600 });
    if (r === 0) {
      let lit = null;
      q.forEach((ch, i) => { const t = t0 + i * passo; if (t <= s && s < t + passo) lit = teclaDe(ch); });
      g += teclado(lit);
    } else {
      g += `<g opacity="${r3(Math.min(1, 2 * r))}"><rect x="30" y="170" width="484" height="300" rx="26" fill="#E4EDE5"/>`;
      res.forEach((it, i) => {
        it = it || {};
        const v = Math.max(0, Math.min(1, 3 * r - i)), y = 500 + 196 * i;
        const marcado = toca && c.tocar === i && s >= tT;
        g += `<g transform="translate(${r1((1 - v) * 560)},0)" opacity="${r3(v)}"><rect x="30" y="${y}" width="484" height="176" rx="26" fill="${it.apagado ? "#ECE9E3" : "#FFFFFF"}" stroke="${marcado ? COR.azul : COR.linha}" stroke-width="${marcado ? 6 : 3}"/>`;
        g += texto(188, y + 58, corta(it.nome, 21), { tam: 29, peso: 800, cor: it.apagado ? COR.cinza : COR.tinta });
        if (it.nota !== undefined) g += texto(188, y + 100, it.nota + " ★", { tam: 28, peso: 600, cor: it.apagado ? COR.cinza : "#B88A00" });
        if (it.status) g += texto(188, y + 140, it.status, { tam: 28, peso: 700, cor: /fech/i.test(it.status) ? COR.coral : COR.verde });
        g += `</g>`;
      });
      g += `</g>`;
    }
    return { svg: g, sons };
  },
  whatsapp(c, s, d) {
    const ms = lista(c.mensagens, 6), passo = Math.max(0.5, (d - 0.9) / Math.max(1, ms.length));
    let g = `<rect width="544" height="1114" fill="#EFE7DC"/><rect width="544" height="150" fill="${COR.verde}"/>` + circulo(76, 96, 30, COR.verdeClaro);
    g += texto(124, 92, corta(c.contato || "Cliente", 20), { tam: 32, peso: 800, cor: "#FFFFFF" });
    let y = 190;
    const sons = [];
    ms.forEach((m, i) => {
      m = m || {};
      const t = 0.6 + i * passo, eu = m.de === "eu";
      sons.push({ t, som: eu ? "air" : "plim" });
      const v = Math.max(0, ent(s, t, t + 0.35, 0, 1, mola));
      const ls = linhas(m.texto, 22).slice(0, 4), h = 40 + 38 * ls.length;
      const w = Math.min(440, 60 + 16.5 * Math.max(0, ...ls.map(l => l.length)));
      const x = eu ? 514 - w : 30;
      let b = `<rect width="${r1(w)}" height="${h}" rx="22" fill="${eu ? "#D5F2D0" : "#FFFFFF"}"/>`;
      ls.forEach((l, k) => { b += texto(26, 52 + 38 * k, l, { tam: 28, peso: 500 }); });
      if (v > 0) g += `<g transform="translate(${r1(x)},${y})" opacity="${r3(Math.min(1, v))}">${b}</g>`;
      y += h + 22;
    });
    g += `<rect x="20" y="1030" width="410" height="64" rx="32" fill="#FFFFFF"/>` + texto(50, 1072, "Mensagem", { tam: 26, peso: 500, cor: COR.cinza }) + circulo(480, 1062, 34, COR.verde);
    return { svg: g, sons };
  },
  direct(c, s, d) {
    const its = lista(c.itens, 6), passo = Math.min(0.45, 0.6 * d / Math.max(1, its.length));
    let g = `<rect width="544" height="1114" fill="#FFFFFF"/>` + texto(40, 112, c.titulo || "Mensagens", { tam: 38, peso: 800 });
    const sons = [];
    its.forEach((it, i) => {
      it = it || {};
      sons.push({ t: 0.5 + i * passo, som: "tique" });
      const v = ent(s, 0.5 + i * passo, 0.85 + i * passo, 0, 1), y = 190 + 140 * i;
      g += `<g transform="translate(${r1((1 - v) * 80)},0)" opacity="${r3(v)}">` + circulo(80, y + 56, 44, [COR.mostarda, COR.verdeClaro, COR.coral, COR.azul][i % 4]);
      g += texto(148, y + 46, corta(it.nome, 18), { tam: 30, peso: it.nao_lida ? 800 : 600 }) + texto(148, y + 86, corta(it.texto, 24), { tam: 26, peso: it.nao_lida ? 700 : 500, cor: it.nao_lida ? COR.tinta : COR.cinza }) + `</g>`;
    });
    return { svg: g, sons };
  },
  notificacoes(c, s, d) {
    const its = lista(c.itens, 5), passo = Math.min(0.6, 0.7 * d / Math.max(1, its.length));
    let g = `<rect width="544" height="1114" fill="#2F3B52"/>` + texto(272, 250, c.hora || "08:12", { tam: 130, peso: 700, cor: "#FFFFFF", anc: "middle" }) + texto(272, 300, c.data || "segunda-feira", { tam: 28, peso: 500, cor: "#C9D1E0", anc: "middle" });
    const sons = [];
    its.forEach((it, i) => {
      it = it || {};
      sons.push({ t: 0.4 + i * passo, som: "plim" });
      const v = Math.max(0, ent(s, 0.4 + i * passo, 0.75 + i * passo, 0, 1, mola)), y = 360 + 140 * i;
      g += `<g transform="translate(0,${r1(-(1 - Math.min(1, v)) * 60)})" opacity="${r3(Math.min(1, v))}"><rect x="24" y="${y}" width="496" height="122" rx="26" fill="#FFFFFF" opacity="0.94"/>`;
      g += `<rect x="46" y="${y + 22}" width="40" height="40" rx="10" fill="${[COR.verde, COR.coral, COR.azul, COR.mostarda][i % 4]}"/>` + texto(100, y + 52, corta(it.app, 20), { tam: 22, peso: 700, cor: COR.cinza }) + texto(46, y + 98, corta(it.texto, 30), { tam: 26, peso: 600 }) + `</g>`;
    });
    return { svg: g, sons };
  },
  avaliacoes(c, s, d) {
    const its = lista(c.itens, 3), passo = Math.min(0.9, 0.6 * d / Math.max(1, its.length));
    const nota = typeof c.nota === "number" ? c.nota : 4.8;
    let g = `<rect width="544" height="1114" fill="${COR.tela}"/><rect width="544" height="150" fill="#FFFFFF"/>` + texto(40, 112, corta(c.empresa || "Avaliações", 20), { tam: 38, peso: 800 });
    g += texto(60, 300, numeroTexto(ent(s, 0.2, 1.0, 0, nota, saida), false), { tam: 110, peso: 800 });
    const sons = [];
    its.forEach((it, i) => {
      it = it || {};
      sons.push({ t: 0.7 + i * passo, som: "tique" });
      const v = ent(s, 0.7 + i * passo, 1.05 + i * passo, 0, 1), y = 360 + 240 * i;
      g += `<g transform="translate(0,${r1((1 - v) * 40)})" opacity="${r3(v)}"><rect x="24" y="${y}" width="496" height="${it.resposta === false ? 220 : 200}" rx="22" fill="#FFFFFF"/>`;
      g += texto(108, y + 58, corta(it.nome, 18), { tam: 26, peso: 700 });
      linhas(it.texto, 30).slice(0, 2).forEach((l, k) => { g += texto(48, y + 112 + 34 * k, l, { tam: 25, peso: 500 }); });
      if (it.resposta === false) g += `<rect x="48" y="${y + 166}" width="190" height="36" rx="18" fill="#FBE3DE"/>` + texto(143, y + 191, "Sem resposta", { tam: 20, peso: 700, cor: COR.coral, anc: "middle" });
      g += `</g>`;
    });
    return { svg: g, sons };
  },
  painel(c, s) {
    let g = `<rect width="544" height="1114" fill="${COR.tela}"/><rect width="544" height="150" fill="#FFFFFF"/>` + texto(40, 112, corta(c.titulo || "Painel", 20), { tam: 38, peso: 800 });
    lista(c.numeros, 2).forEach((nr, i) => {
      nr = nr || {};
      const v = ent(s, 0.3 + 0.3 * i, 1.4 + 0.3 * i, 0, 1, saida);
      const val = typeof nr.valor === "number" ? milhares(Math.round(nr.valor * v)) : (v > 0.5 ? String(nr.valor === undefined ? "" : nr.valor) : "");
      g += `<rect x="${24 + 256 * i}" y="180" width="240" height="180" rx="22" fill="#FFFFFF"/>` + texto(48 + 256 * i, 228, corta(nr.rotulo, 14), { tam: 22, peso: 600, cor: COR.cinza }) + texto(48 + 256 * i, 310, (nr.prefixo || "") + val + (nr.sufixo || ""), { tam: 58, peso: 800, cor: i ? COR.verde : COR.tinta });
    });
    const bs = lista(c.barras, 6);
    if (bs.length) {
      const M = Math.max(1, ...bs.map(b => (b && typeof b.valor === "number") ? b.valor : 0)), w = 440 / bs.length;
      g += `<rect x="24" y="390" width="496" height="420" rx="22" fill="#FFFFFF"/>`;
      bs.forEach((b, i) => {
        const val = b && typeof b.valor === "number" ? b.valor : 0;
        const h = 300 * val / M * ent(s, 0.6 + 0.12 * i, 1.4 + 0.12 * i, 0, 1, saida);
        g += `<rect x="${r1(52 + i * w)}" y="${r1(760 - h)}" width="${r1(w - 18)}" height="${r1(Math.max(0, h))}" rx="10" fill="${i === bs.length - 1 ? COR.verde : COR.verdeClaro}"/>`;
      });
    }
    return { svg: g, sons: [{ t: 0.3, som: "air" }] };
  }
};
function pintaCelular(c, s, d, ctx) {
  const tela = (TELAS[c.tela] || TELAS.busca)(c, s, d);
  const v = ctx.look(c.quem);
  const sobe = (1 - ent(s, 0, 0.55, 0, 1, saida)) * 1300, gira = ent(s, 0, 0.7, 7, 0);
  let g = `<rect x="250" y="330" width="580" height="1150" rx="70" fill="${COR.escuro}"/>`;
  g += `<svg x="268" y="348" width="544" height="1114" viewBox="0 0 544 1114"><rect width="544" height="1114" rx="56" fill="${COR.tela}"/>${tela.svg}</svg>`;
  const mao = `<path d="M-47,2200 L118,1600 C140,1530 215,1520 330,1548 L312,2200 Z" fill="${v.camisa}"/><path d="M196,1570 C190,1214 330,1214 318,1566 Z" fill="${v.pele}"/>`;
  g += mao + `<g transform="translate(1080,0) scale(-1,1)">${mao}</g>`;
  const svg = fundo(COR.parede2) + `<g transform="translate(0,${r1(sobe)}) rotate(${r3(gira)} 540 1400)">${g}</g>`;
  return { svg, legenda: 1640, sons: tela.sons };
}
