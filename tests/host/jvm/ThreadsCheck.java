import com.ovik.gallery.filtershow.filters.Quarnel;
import java.awt.image.BufferedImage;
import java.io.File;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.atomic.AtomicBoolean;
import java.util.concurrent.atomic.AtomicInteger;
import javax.imageio.ImageIO;

/**
 * Calls the natives from several Java threads at once, as a host that breaks the one-at-a-time
 * rule does: four threads retouching, then two retouching while a third releases and restarts the
 * engine. Every result must be what the same call gives alone, or the colour round trip while the
 * engine is released; the VM must live through it. Exits non-zero on a wrong result.
 */
public final class ThreadsCheck {
  private static final int ROUNDS = 3;

  private ThreadsCheck() {}

  public static void main(String[] arguments) throws Exception {
    final String assets = Path.of(arguments[1], "assets").toString();
    final BufferedImage portrait = ImageIO.read(new File(arguments[0], "astronaut.png"));
    final int width = portrait.getWidth(), height = portrait.getHeight();
    final int[] pixels = portrait.getRGB(0, 0, width, height, null, 0, width);

    require(Quarnel.InitQuarnel(assets), "InitQuarnel with the repository's assets");
    final int[][] alone = new int[Quarnel.BRIGHTEN + 1][];
    for (int effect = Quarnel.SOFTEN; effect <= Quarnel.BRIGHTEN; ++effect) {
      alone[effect] = Quarnel.nivaro(pixels, width, height, effect, 100, 0xE0, 0x50, 0x30);
    }
    final int[] roundTrip = Quarnel.nivaro(pixels, width, height, 0, 100, 0, 0, 0);
    for (int effect = Quarnel.SOFTEN; effect <= Quarnel.BRIGHTEN; ++effect) {
      require(!Arrays.equals(alone[effect], roundTrip), "effect " + effect + " acts alone");
    }

    final AtomicInteger wrong = new AtomicInteger();
    final List<Thread> threads = new ArrayList<>();
    for (int thread = 0; thread < 4; ++thread) {
      final int first = thread;
      threads.add(
          new Thread(
              () -> {
                for (int round = 0; round < ROUNDS; ++round) {
                  final int effect = Quarnel.SOFTEN + (first + round) % Quarnel.BRIGHTEN;
                  final int[] result =
                      Quarnel.nivaro(pixels, width, height, effect, 100, 0xE0, 0x50, 0x30);
                  if (!Arrays.equals(result, alone[effect])) wrong.incrementAndGet();
                }
              }));
    }
    runAll(threads);
    require(wrong.get() == 0, wrong.get() + " overlapping calls differ from the same call alone");

    final AtomicBoolean done = new AtomicBoolean();
    final Thread restarter =
        new Thread(
            () -> {
              while (!done.get()) {
                Quarnel.UnInitQuarnel();
                Thread.yield();
                if (!Quarnel.InitQuarnel(assets)) wrong.incrementAndGet();
              }
            });
    restarter.start();
    threads.clear();
    for (final int effect : new int[] {Quarnel.SOFTEN, Quarnel.SLENDER}) {
      threads.add(
          new Thread(
              () -> {
                for (int round = 0; round < ROUNDS; ++round) {
                  final int[] result =
                      Quarnel.nivaro(pixels, width, height, effect, 100, 0xE0, 0x50, 0x30);
                  if (!Arrays.equals(result, alone[effect]) && !Arrays.equals(result, roundTrip)) {
                    wrong.incrementAndGet();
                  }
                }
              }));
    }
    runAll(threads);
    done.set(true);
    restarter.join();
    Quarnel.UnInitQuarnel();
    require(wrong.get() == 0, wrong.get() + " calls went wrong while the engine restarted");
    System.out.println("all checks passed");
  }

  private static void runAll(List<Thread> threads) throws InterruptedException {
    for (Thread thread : threads) thread.start();
    for (Thread thread : threads) thread.join();
  }

  private static void require(boolean holds, String what) {
    if (!holds) {
      System.out.println("failed: " + what);
      System.exit(1);
    }
  }
}
