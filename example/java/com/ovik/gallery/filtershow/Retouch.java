package com.ovik.gallery.filtershow;

import com.ovik.gallery.filtershow.filters.Quarnel;
import java.awt.image.BufferedImage;
import java.io.File;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.util.Iterator;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import javax.imageio.ImageIO;
import javax.imageio.ImageReader;
import javax.imageio.stream.ImageInputStream;

/**
 * Stands in for the gallery application: retouches one photo.
 *
 * <pre>Retouch [--assets DIR] IN OUT EFFECT LEVEL [RRGGBB]</pre>
 *
 * IN is a JPEG or PNG; OUT ends in .png, .jpg or .jpeg. EFFECT is soften, slender, eyes, blush or
 * brighten, LEVEL 0 to 100, RRGGBB the blush colour. DIR holds the engine's assets; without it
 * the engine runs without a style.
 */
public final class Retouch {
  private static final String USAGE =
      "usage: retouch [--assets DIR] IN OUT soften|slender|eyes|blush|brighten LEVEL [RRGGBB]";
  private static final Map<String, Integer> EFFECTS =
      Map.of(
          "soften", Quarnel.SOFTEN,
          "slender", Quarnel.SLENDER,
          "eyes", Quarnel.EYES,
          "blush", Quarnel.BLUSH,
          "brighten", Quarnel.BRIGHTEN);
  private static final int DEFAULT_BLUSH = 0xEE8E8E;

  /** A failure that ends the program with a one-line message. */
  private static final class Failure extends Exception {
    Failure(String message) {
      super(message);
    }
  }

  private Retouch() {}

  public static void main(String[] arguments) {
    try {
      run(List.of(arguments));
    } catch (Failure failure) {
      System.err.println("retouch: " + failure.getMessage());
      System.exit(2);
    }
  }

  private static void run(List<String> arguments) throws Failure {
    String assets = null;
    if (!arguments.isEmpty() && arguments.get(0).equals("--assets")) {
      if (arguments.size() < 2) throw new Failure(USAGE);
      assets = arguments.get(1);
      arguments = arguments.subList(2, arguments.size());
    }
    if (arguments.size() < 4 || arguments.size() > 5) throw new Failure(USAGE);
    final File input = new File(arguments.get(0));
    final File output = new File(arguments.get(1));
    final Integer effect = EFFECTS.get(arguments.get(2));
    if (effect == null) throw new Failure("unknown effect " + arguments.get(2) + "; " + USAGE);
    final int level = level(arguments.get(3));
    final int colour = arguments.size() == 5 ? colour(arguments.get(4), effect) : DEFAULT_BLUSH;
    final String format = outputFormat(output);
    if (assets != null && !new File(assets).isDirectory()) {
      throw new Failure("no asset directory " + assets);
    }

    final BufferedImage photo = read(input);
    final int width = photo.getWidth();
    final int height = photo.getHeight();
    final int[] pixels = photo.getRGB(0, 0, width, height, null, 0, width);

    if (!Quarnel.InitQuarnel(assets)) {
      System.err.println("retouch: the engine did not start; the photo only makes the round trip");
    }
    final long start = System.nanoTime();
    final int[] result =
        Quarnel.nivaro(
            pixels, width, height, effect, level, colour >> 16, colour >> 8 & 255, colour & 255);
    final long elapsed = System.nanoTime() - start;
    Quarnel.UnInitQuarnel();
    if (result == null) throw new Failure("the library refused the photo");

    // JPEG has no alpha, and ImageIO writes no JPEG of an ARGB image.
    final BufferedImage retouched = new BufferedImage(width, height, BufferedImage.TYPE_INT_RGB);
    retouched.setRGB(0, 0, width, height, result, 0, width);
    write(retouched, format, output);
    System.out.printf(
        Locale.ROOT, "%s: %d x %d in %.1f ms%n", output, width, height, elapsed / 1e6);
  }

  private static int level(String text) throws Failure {
    try {
      final int level = Integer.parseInt(text);
      if (level >= 0 && level <= 100) return level;
    } catch (NumberFormatException ignored) {
      // Reported below.
    }
    throw new Failure("LEVEL must be a whole number from 0 to 100, not " + text);
  }

  private static int colour(String text, int effect) throws Failure {
    if (effect != Quarnel.BLUSH) throw new Failure("only blush takes a colour");
    if (!text.matches("[0-9A-Fa-f]{6}")) throw new Failure("colour must be RRGGBB, not " + text);
    return Integer.parseInt(text, 16);
  }

  private static String outputFormat(File output) throws Failure {
    final String name = output.getName().toLowerCase(Locale.ROOT);
    if (name.endsWith(".png")) return "png";
    if (name.endsWith(".jpg") || name.endsWith(".jpeg")) return "jpeg";
    throw new Failure("OUT must end in .png, .jpg or .jpeg: " + output);
  }

  private static BufferedImage read(File input) throws Failure {
    try (ImageInputStream stream = ImageIO.createImageInputStream(input)) {
      if (stream == null) throw new Failure("cannot read " + input);
      final Iterator<ImageReader> readers = ImageIO.getImageReaders(stream);
      if (!readers.hasNext()) throw new Failure(input + " is not a JPEG or PNG");
      final ImageReader reader = readers.next();
      final String format = reader.getFormatName().toLowerCase(Locale.ROOT);
      if (!format.equals("jpeg") && !format.equals("png")) {
        throw new Failure(input + " is not a JPEG or PNG");
      }
      reader.setInput(stream);
      try {
        return reader.read(0);
      } finally {
        reader.dispose();
      }
    } catch (IOException | RuntimeException error) {
      throw new Failure("cannot read " + input + ": " + error.getMessage());
    }
  }

  // Through a file beside OUT, so that a failure leaves no output behind.
  private static void write(BufferedImage image, String format, File output) throws Failure {
    final Path target = output.toPath().toAbsolutePath();
    Path partial = null;
    try {
      partial = Files.createTempFile(target.getParent(), ".retouch", "." + format);
      if (!ImageIO.write(image, format, partial.toFile())) {
        throw new Failure("no writer for " + format);
      }
      Files.move(partial, target, StandardCopyOption.REPLACE_EXISTING);
      partial = null;
    } catch (IOException error) {
      throw new Failure("cannot write " + output + ": " + error.getMessage());
    } finally {
      if (partial != null) {
        try {
          Files.deleteIfExists(partial);
        } catch (IOException ignored) {
          // Nothing more can be done.
        }
      }
    }
  }
}
