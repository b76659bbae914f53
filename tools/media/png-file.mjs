// PNG encoding with a fixed zlib setup, so the same pixels always give the same bytes.
import pngjs from 'pngjs';

const { PNG } = pngjs;

/** rgba: opaque RGBA bytes. colorType 2 writes RGB (alpha dropped), 6 keeps RGBA. */
export function encodePng(width, height, rgba, colorType) {
  if (colorType !== 2 && colorType !== 6) throw new Error(`unsupported PNG colour type ${colorType}`);
  const png = new PNG({ width, height, colorType, inputColorType: 6, bitDepth: 8, inputHasAlpha: true });
  png.data = Buffer.from(rgba.buffer, rgba.byteOffset, rgba.byteLength);
  return new Uint8Array(PNG.sync.write(png, { colorType, inputColorType: 6, bitDepth: 8, deflateLevel: 9, deflateStrategy: 1 }));
}
