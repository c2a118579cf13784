package com.ovik.gallery.filtershow.filters;

/**
 * The library's three natives. The library keeps one engine for the whole process: calls made from
 * several threads at once run one after another.
 */
public final class Quarnel {
  public static final int SOFTEN = 1;
  public static final int SLENDER = 2;
  public static final int EYES = 3;
  public static final int BLUSH = 4;
  public static final int BRIGHTEN = 5;

  static {
    System.loadLibrary("quarnel");
  }

  private Quarnel() {}

  /**
   * Starts the engine and reads its style, visage_fx/style.cng, from the assets: on Android the
   * application's AssetManager, elsewhere a String that names the asset directory. False when the
   * engine cannot start or the style does not load; a missing style is not an error.
   */
  public static native boolean InitQuarnel(Object assetManager);

  /** Releases the engine. Until the next InitQuarnel, photos only make the colour round trip. */
  public static native void UnInitQuarnel();

  /**
   * Applies one effect at a level of 0 to 100 to the faces of an ARGB photo, row after row, and
   * returns the result, width x height pixels with alpha 255. Blush takes its colour as red,
   * green and blue. Any other effect, or a failure in the engine, gives the photo after the
   * colour round trip alone. Null when the array is null or shorter than the photo, or a side is
   * not positive.
   */
  public static native int[] nivaro(
      int[] pixels, int width, int height, int effect, int level, int red, int green, int blue);
}
