package ru.korvel;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.HexFormat;
import java.util.List;
import java.util.Map;

/** The controls of the token's stand-in, which tests/support/token/control.h describes. */
public final class Token {
  public static final String PATH = "pkcs11:\\gosttoken";
  public static final String PIN = "12345678";
  public static final String LABEL = "Stand-in token";
  public static final String SERIAL_NUMBER = "0001";
  public static final String SLOT_DESCRIPTION = "Stand-in reader";
  public static final int CKR_DEVICE_ERROR = 0x30;

  static {
    System.loadLibrary("probe");
  }

  private Token() {}

  /** A key pair with what a token makes of it: one record of pkcs11-gost.txt. */
  public record Answer(Map<String, String> fields) {
    public byte[] bytes(String name) {
      return HexFormat.of().parseHex(fields.get(name));
    }

    /** The peer's public key in DER: this pair's SubjectPublicKeyInfo, ending with the peer's point. */
    public byte[] peerKeyInfo() {
      byte[] info = bytes("public_key_info");
      byte[] point = bytes("peer_value");
      System.arraycopy(point, 0, info, info.length - point.length, point.length);
      return info;
    }
  }

  /** 2001, 2012-256 on CryptoPro A and on TC26 A, and 2012-512. */
  public static List<Answer> answers() throws IOException {
    Path file = Path.of(System.getProperty("tarnwell.data"), "answers", "pkcs11-gost.txt");
    List<Answer> answers = new ArrayList<>();
    for (String paragraph : Files.readString(file).split("\n\n")) {
      Map<String, String> fields = new HashMap<>();
      paragraph.lines()
          .map(line -> line.split(" = "))
          .filter(pair -> pair.length == 2)
          .forEach(pair -> fields.put(pair[0], pair[1]));
      if (fields.containsKey("private_value"))
        answers.add(new Answer(fields));
    }
    if (answers.isEmpty())
      throw new IOException("no key pair in " + file);
    return answers;
  }

  /** The path of an object on the token. */
  public static String path(String id) {
    return PATH + "\\" + id;
  }

  /** Stores both keys, and returns their path. No call is counted. */
  public static String importKeyPair(String id, Answer answer) {
    importKeyPair(id, HexFormat.fromHexDigits(answer.fields().get("key_type")), answer.bytes("curve"),
        answer.bytes("digest_parameters"), answer.bytes("private_value"), answer.bytes("public_value"));
    return path(id);
  }

  /** Inserts a new token, and undoes and forgets all the rest. */
  public static native void reset();

  /** Logs the user in behind the library's back, once that has loaded the module; tells whether it could. */
  public static native boolean logIn();

  public static native void remove();

  public static native void insert();

  /** Exchanges the token with the spare one, which starts as new. */
  public static native void swap();

  /** The token has every mechanism but these. */
  public static native void withhold(int... mechanisms);

  /** The nth call from now on, counted from 1, answers CKR_DEVICE_ERROR. */
  public static void failCall(int nth) {
    failCall(nth, CKR_DEVICE_ERROR, "");
  }

  /** Only the calls of the named function count, or all when the name is empty. */
  public static native void failCall(int nth, int result, String function);

  /** Cancels that order, and tells whether it has made a call fail. */
  public static native boolean stopFailing();

  /** Calls since the reset: of one function, such as "C_Login", or of all when the name is empty. */
  public static native int calls(String function);

  public static native int wrongPins();

  public static native int openSessions();

  /** Private objects and session objects count too. */
  public static native int objects();

  private static native void importKeyPair(
      String id, int keyType, byte[] curve, byte[] digestParameters, byte[] privateValue, byte[] publicValue);
}
