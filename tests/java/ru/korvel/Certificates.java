package ru.korvel;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Collections;
import java.util.HexFormat;
import java.util.List;

/** The published certificates kept with the test data, and what Java gives a certificate's category in. */
public final class Certificates {
  /** GOST R 34.10-2012-256 on TC26 set A: RFC 9215, D.2. */
  public static final String RFC9215_D2 = "rfc9215-D.2-gost-r-34.10-2012-256-paramSetA";
  /** GOST R 34.10-2001: RFC 4491, 4.2. */
  public static final String RFC4491_2001 = "rfc4491-4.2-gost-r-34.10-2001";

  private Certificates() {}

  /** The DER of the sample that the section of gost-certificates.txt holds. */
  public static byte[] sample(String section) throws IOException {
    Path file = Path.of(System.getProperty("tarnwell.data"), "answers", "gost-certificates.txt");
    String text = Files.readString(file);
    int start = text.indexOf("\n[" + section + "]\n");
    int end = start < 0 ? -1 : text.indexOf("\n[", start + 1);
    String body = start < 0 ? "" : text.substring(start, end < 0 ? text.length() : end);
    return body.lines()
        .filter(line -> line.startsWith("certificate = "))
        .map(line -> HexFormat.of().parseHex(line.substring("certificate = ".length())))
        .findFirst()
        .orElseThrow(() -> new IOException("no certificate in [" + section + "] of " + file));
  }

  /** Gives a category to store, and keeps, in order, those that it is told. */
  public static class Attributes {
    public final List<Integer> told = Collections.synchronizedList(new ArrayList<>());
    private final int category;

    public Attributes(int category) {
      this.category = category;
    }

    public int getCategory() {
      return category;
    }

    public void setCategory(int category) {
      told.add(category);
    }
  }
}
