package ru.korvel;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;

/** The PSE kept with the test data, which opens with the token's stand-in. */
public final class KnownPse {
  /** Its parts' names, in the order of the PSE methods' arguments. */
  public static final List<String> PARTS = List.of("mk.db3", "masks.db3", "kek.opq", "rand.opq");

  private KnownPse() {}

  /** The four parts, in the order of PARTS. */
  public static byte[][] parts() throws IOException {
    Path known = Path.of(System.getProperty("tarnwell.data"), "pse");
    byte[][] parts = new byte[PARTS.size()][];
    for (int i = 0; i < parts.length; i++) {
      parts[i] = Files.readAllBytes(known.resolve(PARTS.get(i)));
    }
    return parts;
  }

  /** Writes the PSE into a new directory "pse" in that one, and returns its path. */
  public static String copyInto(Path directory) throws IOException {
    byte[][] parts = parts();
    Path pse = Files.createDirectories(directory.resolve("pse"));
    for (int i = 0; i < parts.length; i++) {
      Files.write(pse.resolve(PARTS.get(i)), parts[i]);
    }
    return pse.toString();
  }
}
