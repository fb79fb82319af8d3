// The simulated preview: the test picture drawn the way the simulated ISP's current values would show it.
// Every input comes from what the server read back from the ISP, never from the page's own controls.
"use strict";

const Preview = (() => {
  // 50 is the neutral setting of the four tone controls; 0..100 maps to a factor of 0.2..1.8.
  const toneFactor = (v) => 0.2 + 1.6 * Math.min(100, Math.max(0, v)) / 100;

  // Sharpness 50 leaves the picture as it is; above sharpens, below softens (unsharp mask with a 3x3 blur).
  function sharpen(ctx, w, h, sharpness) {
    const amount = (Math.min(100, Math.max(0, sharpness)) - 50) / 25;
    if (Math.abs(amount) < 0.01) return;
    const img = ctx.getImageData(0, 0, w, h);
    const src = img.data;
    const out = new Uint8ClampedArray(src.length);
    for (let y = 0; y < h; y++) {
      for (let x = 0; x < w; x++) {
        const i = (y * w + x) * 4;
        for (let c = 0; c < 3; c++) {
          let sum = 0;
          for (let dy = -1; dy <= 1; dy++) {
            const yy = Math.min(h - 1, Math.max(0, y + dy));
            for (let dx = -1; dx <= 1; dx++) {
              const xx = Math.min(w - 1, Math.max(0, x + dx));
              sum += src[(yy * w + xx) * 4 + c];
            }
          }
          const blur = sum / 9;
          out[i + c] = src[i + c] + amount * (src[i + c] - blur);
        }
        out[i + 3] = src[i + 3];
      }
    }
    img.data.set(out);
    ctx.putImageData(img, 0, 0);
  }

  // Thermal palettes by the ISP's palette value: the picture's lightness stands in for temperature.
  const palettes = [
    [[0, 0, 0], [255, 255, 255]],                                            // white hot
    [[255, 255, 255], [0, 0, 0]],                                            // black hot
    [[0, 0, 0], [80, 0, 140], [200, 40, 60], [250, 150, 0], [255, 255, 200]], // iron
    [[20, 0, 120], [0, 120, 255], [0, 220, 90], [255, 230, 0], [230, 0, 0]],  // rainbow
    [[0, 0, 0], [120, 0, 0], [230, 60, 0], [255, 200, 40], [255, 255, 255]],  // lava
    [[255, 255, 255], [140, 210, 255], [20, 80, 200], [0, 10, 60]],           // arctic
  ];

  function applyPalette(ctx, w, h, palette) {
    const stops = palettes[palette] || palettes[0];
    const lut = new Uint8ClampedArray(256 * 3);
    for (let v = 0; v < 256; v++) {
      const pos = (v / 255) * (stops.length - 1);
      const i = Math.min(stops.length - 2, Math.floor(pos));
      const f = pos - i;
      for (let c = 0; c < 3; c++) lut[v * 3 + c] = stops[i][c] + f * (stops[i + 1][c] - stops[i][c]);
    }
    const img = ctx.getImageData(0, 0, w, h);
    const d = img.data;
    for (let i = 0; i < d.length; i += 4) {
      const v = Math.round(0.299 * d[i] + 0.587 * d[i + 1] + 0.114 * d[i + 2]);
      d[i] = lut[v * 3]; d[i + 1] = lut[v * 3 + 1]; d[i + 2] = lut[v * 3 + 2];
    }
    ctx.putImageData(img, 0, 0);
  }

  // Mirror values as the ISP holds them: 1 horizontal, 2 vertical, 3 both. Corridor: 1 = 90°, 2 = 270°.
  // The sensor image is mirrored first and then turned, which is why the controller exchanges 1 and 2
  // when a corridor mode is on.
  function orient(target, source, mirror, corridor) {
    const w = source.width, h = source.height;
    const quarter = corridor === 1 ? 1 : corridor === 2 ? 3 : 0;
    target.width = quarter ? h : w;
    target.height = quarter ? w : h;
    const ctx = target.getContext("2d");
    ctx.save();
    ctx.translate(target.width / 2, target.height / 2);
    ctx.rotate((quarter * Math.PI) / 2);
    ctx.scale(mirror & 1 ? -1 : 1, mirror & 2 ? -1 : 1);
    ctx.drawImage(source, -w / 2, -h / 2);
    ctx.restore();
  }

  function create(canvas, pictureUrl) {
    const picture = new Image();
    const ready = new Promise((resolve, reject) => {
      picture.onload = resolve;
      picture.onerror = () => reject(new Error("test picture did not load"));
    });
    picture.src = pictureUrl;
    const work = document.createElement("canvas");
    let last = "";

    async function draw(isp) {
      await ready;
      const key = JSON.stringify(isp);
      if (key === last) return false;
      last = key;
      work.width = picture.naturalWidth || 480;
      work.height = picture.naturalHeight || 270;
      const ctx = work.getContext("2d", { willReadFrequently: true });
      ctx.filter = [
        `brightness(${toneFactor(isp.brightness)})`,
        `contrast(${toneFactor(isp.contrast)})`,
        `saturate(${isp.saturation === undefined ? 1 : toneFactor(isp.saturation)})`,
        isp.monochrome ? "grayscale(1)" : "",
      ].join(" ");
      ctx.drawImage(picture, 0, 0, work.width, work.height);
      ctx.filter = "none";
      if (isp.palette !== undefined) applyPalette(ctx, work.width, work.height, isp.palette);
      sharpen(ctx, work.width, work.height, isp.sharpness === undefined ? 50 : isp.sharpness);
      orient(canvas, work, isp.mirror | 0, isp.corridor | 0);
      // What was drawn, for a reader of the page and for the browser tests.
      canvas.dataset.drawn = key;
      return true;
    }
    return { draw };
  }

  return { create };
})();
