import com.ovik.gallery.filtershow.filters.Quarnel;
import java.awt.image.BufferedImage;
import java.io.File;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Random;
import javax.imageio.ImageIO;

/**
 * Drives the natives from Java on photos of every parity of width and height, and compares each
 * result with the colour round trip worked out here pixel by pixel. Exits non-zero on the first
 * difference.
 */
public final class NativesCheck {
  private static int failures = 0;

  private NativesCheck() {}

  public static void main(String[] arguments) throws Exception {
    final Path assets = Files.createTempDirectory("quarnel-assets");
    final Path style = assets.resolve("visage_fx/style.cng");
    try {
      check(Quarnel.InitQuarnel(assets.toString()), "InitQuarnel with an empty asset directory");
      check(Quarnel.InitQuarnel(null), "InitQuarnel without an asset manager");

      final Random random = new Random(7);
      final int[][] sizes = {{6, 4}, {7, 4}, {6, 5}, {7, 5}, {1, 1}, {1, 2}, {2, 1}, {65, 33}};
      for (int[] size : sizes) {
        final int[] pixels = random.ints(size[0] * size[1]).toArray();
        for (int effect : new int[] {0, 6, -3}) compare(pixels, size[0], size[1], effect);
      }
      final BufferedImage portrait = ImageIO.read(new File(arguments[0], "astronaut.png"));
      for (int width : new int[] {512, 511}) {
        for (int height : new int[] {512, 511}) {
          compare(portrait.getRGB(0, 0, width, height, null, 0, width), width, height, 0);
        }
      }

      final int[] photo = new int[16];
      check(Quarnel.nivaro(null, 4, 4, 0, 0, 0, 0, 0) == null, "a null array gives null");
      check(Quarnel.nivaro(photo, 4, 5, 0, 0, 0, 0, 0) == null, "a short array gives null");
      check(Quarnel.nivaro(photo, 0, 4, 0, 0, 0, 0, 0) == null, "a width of 0 gives null");
      check(Quarnel.nivaro(photo, 4, -4, 0, 0, 0, 0, 0) == null, "a negative height gives null");
      check(Quarnel.nivaro(photo, 65536, 65536, 0, 0, 0, 0, 0) == null, "an overflow gives null");
      Quarnel.UnInitQuarnel();
      // Without an engine, every effect leaves the round trip.
      compare(random.ints(9 * 7).toArray(), 9, 7, Quarnel.SOFTEN);

      Files.createDirectories(style.getParent());
      // A FIFO in the style's place is no style, and InitQuarnel must not wait for a writer. Should
      // it wait all the same, a writer sets it free and the check fails.
      if (new ProcessBuilder("mkfifo", style.toString()).inheritIO().start().waitFor() == 0) {
        final boolean[] started = {false};
        final Thread init = new Thread(() -> started[0] = Quarnel.InitQuarnel(assets.toString()));
        init.start();
        init.join(20000);
        final boolean waited = init.isAlive();
        if (waited) new java.io.FileOutputStream(style.toFile()).close();
        init.join();
        check(!waited && started[0], "InitQuarnel with a FIFO for the style returns true at once");
        Files.delete(style);
      } else {
        check(false, "mkfifo for the style");
      }
      Files.write(style, new byte[] {1, 2});
      check(!Quarnel.InitQuarnel(assets.toString()), "InitQuarnel with a style that does not load");
      compare(random.ints(8 * 3).toArray(), 8, 3, Quarnel.BLUSH);
    } finally {
      Files.deleteIfExists(style);
      Files.deleteIfExists(style.getParent());
      Files.deleteIfExists(assets);
    }
    if (failures > 0) {
      System.out.println(failures + " checks failed");
      System.exit(1);
    }
    System.out.println("all checks passed");
  }

  private static void check(boolean holds, String what) {
    if (!holds) {
      System.out.println("failed: " + what);
      ++failures;
    }
  }

  private static void compare(int[] pixels, int width, int height, int effect) {
    final int[] original = pixels.clone();
    final int[] result = Quarnel.nivaro(pixels, width, height, effect, 50, 0, 0, 0);
    final String photo = width + " x " + height + ", effect " + effect;
    check(java.util.Arrays.equals(pixels, original), photo + ": the input stays as it was");
    if (result == null || result.length != width * height) {
      check(false, photo + ": a result of width x height pixels");
      return;
    }
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        final int[] own = yuv(pixels[y * width + x]);
        final int[] block = yuv(pixels[(y & ~1) * width + (x & ~1)]);
        final int expected = rgb(own[0], block[1], block[2]);
        if (result[y * width + x] != expected) {
          check(false, String.format("%s: pixel (%d, %d) is %08x, not %08x", photo, x, y,
                                     result[y * width + x], expected));
          return;
        }
      }
    }
  }

  // Studio-swing BT.601 in Q8: Y, U, V.
  private static int[] yuv(int pixel) {
    final int r = pixel >> 16 & 255, g = pixel >> 8 & 255, b = pixel & 255;
    return new int[] {
      Math.max(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16, 0),
      Math.max(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128, 0),
      Math.max(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128, 0)
    };
  }

  private static int rgb(int y, int u, int v) {
    final int c = y - 16, d = u - 128, e = v - 128;
    final int r = clamp((298 * c + 409 * e + 128) >> 8);
    final int g = clamp((298 * c - 100 * d - 208 * e + 128) >> 8);
    final int b = clamp((298 * c + 516 * d + 128) >> 8);
    return 0xFF000000 | r << 16 | g << 8 | b;
  }

  private static int clamp(int value) {
    return Math.min(Math.max(value, 0), 255);
  }
}
