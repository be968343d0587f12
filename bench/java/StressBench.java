import java.io.IOException;
import java.lang.management.ManagementFactory;
import java.lang.management.ThreadInfo;
import java.math.BigInteger;
import java.nio.file.Files;
import java.nio.file.Path;
import java.security.SecureRandom;
import java.util.ArrayList;
import java.util.Date;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.TreeMap;
import java.util.concurrent.ConcurrentHashMap;
import java.util.concurrent.ThreadLocalRandom;
import java.util.concurrent.atomic.AtomicLong;
import java.util.concurrent.atomic.LongAdder;
import java.util.function.Supplier;
import java.util.stream.Stream;
import org.bouncycastle.asn1.ASN1EncodableVector;
import org.bouncycastle.asn1.ASN1Encoding;
import org.bouncycastle.asn1.ASN1Integer;
import org.bouncycastle.asn1.DERBitString;
import org.bouncycastle.asn1.DERSequence;
import org.bouncycastle.asn1.rosstandart.RosstandartObjectIdentifiers;
import org.bouncycastle.asn1.x500.X500Name;
import org.bouncycastle.asn1.x509.AlgorithmIdentifier;
import org.bouncycastle.asn1.x509.SubjectPublicKeyInfo;
import org.bouncycastle.asn1.x509.TBSCertificate;
import org.bouncycastle.asn1.x509.Time;
import org.bouncycastle.asn1.x509.V3TBSCertificateGenerator;
import org.bouncycastle.crypto.Digest;
import org.bouncycastle.crypto.digests.GOST3411Digest;
import org.bouncycastle.crypto.digests.GOST3411_2012_256Digest;
import org.bouncycastle.crypto.digests.GOST3411_2012_512Digest;
import org.bouncycastle.crypto.params.ECPublicKeyParameters;
import org.bouncycastle.crypto.signers.ECGOST3410_2012Signer;
import org.bouncycastle.crypto.util.PublicKeyFactory;
import org.bouncycastle.util.Arrays;
import ru.korvel.Token;
import ru.korvel.crypto.pkcs11.PKCS11Wrapper;
import ru.korvel.io.TokenFile;
import ru.korvel.io.TokenFileInputStream;
import ru.korvel.io.TokenFileOutputStream;

/**
 * StressBench CALLS PSE1 ... PSE17: makes CALLS native calls, mixed, on 16 threads that end and start anew in
 * waves, in the PSEs and on the token's stand-in, which is pulled out and put back on the way. Every
 * signature must verify with Bouncy Castle, every call must succeed while the token is in and a call on the
 * token must fail with CKR_TOKEN_NOT_PRESENT while it is out, no call may stall, and the process's memory and
 * descriptors must stay flat after the first waves. Exits with 1 when any of that fails, 2 when the keys
 * cannot be made beforehand, and 3 when the calls stall.
 */
public final class StressBench {
  private static final int THREADS = 16;
  private static final int WAVES = 40;
  // The JIT, the allocator's arenas and the caches of open keys settle in the first waves.
  private static final int WARMING_WAVES = 4;
  private static final int PULLS = 20;
  private static final long ABSENCE_MILLISECONDS = 100;
  private static final long STALL_SECONDS = 60;
  private static final long RSS_BOUND = 24L << 20;
  private static final long HEAP_BOUND = 4L << 20;
  private static final int DESCRIPTOR_BOUND = 4;

  private static final int CKR_TOKEN_NOT_PRESENT = 0xE0;
  // The parts of a PSE without a password: masks, key-encryption key and random state (see nativeReadPSE).
  private static final int[] PART_SIZES = {32, 36, 36};
  private static final String[][] ALGORITHMS = {
      {"ECGOST3410", "CP-A"},
      {"GOSTR3410-2012-256", "TC26-GOSTR3410-2012-256-A"},
      {"GOSTR3410-2012-512", "GOSTR3410-2012-512-A"},
  };
  private static final String SHARED_ON_TOKEN = Token.path("shared");

  private static final SecureRandom RANDOM = new SecureRandom();

  /** Calls made: the watchdog's measure of progress. */
  private static final AtomicLong calls = new AtomicLong();
  private static final LongAdder verified = new LongAdder();
  private static final Map<String, LongAdder> failures = new ConcurrentHashMap<>();

  /**
   * Counts the token's pulls in four steps: 0 in, 1 being pulled, 2 out, 3 being put back. A piece of work
   * that begins and ends in the same even step knows where the token was all along.
   */
  private static final AtomicLong tokenState = new AtomicLong();

  /** The digest of each key algorithm: GOST R 34.11-94 for 2001 keys (RFC 4357), and Streebog for 2012. */
  private static final Map<String, Supplier<Digest>> DIGESTS = Map.of("1.2.643.2.2.19", GOST3411Digest::new,
      "1.2.643.7.1.1.1.1", GOST3411_2012_256Digest::new, "1.2.643.7.1.1.1.2", GOST3411_2012_512Digest::new);

  /**
   * A public key as the lightweight API of Bouncy Castle takes it, which shares the curves' precomputed
   * points among all keys, with the digest of its algorithm.
   */
  private static final class Key {
    final byte[] info;
    final ECPublicKeyParameters point;
    final Supplier<Digest> digest;

    Key(byte[] info) throws IOException {
      String algorithm = SubjectPublicKeyInfo.getInstance(info).getAlgorithm().getAlgorithm().getId();
      if (!DIGESTS.containsKey(algorithm)) {
        throw new IOException("no GOST R 34.10 key: " + algorithm);
      }
      this.info = info;
      this.point = (ECPublicKeyParameters) PublicKeyFactory.createKey(info);
      this.digest = DIGESTS.get(algorithm);
    }

    /** The message's hash as Bouncy Castle prints it: nativeSign takes it reversed. */
    byte[] hash(byte[] message) {
      Digest digester = digest.get();
      byte[] hash = new byte[digester.getDigestSize()];
      digester.update(message, 0, message.length);
      digester.doFinal(hash, 0);
      return hash;
    }

    /** Whether the signature, s then r, is this key's of the hash. */
    boolean verifies(byte[] hash, byte[] signature) {
      ECGOST3410_2012Signer verifier = new ECGOST3410_2012Signer();
      verifier.init(false, point);
      int half = signature.length / 2;
      BigInteger s = new BigInteger(1, Arrays.copyOfRange(signature, 0, half));
      BigInteger r = new BigInteger(1, Arrays.copyOfRange(signature, half, signature.length));
      return verifier.verifySignature(hash, r, s);
    }
  }

  /** What one thread after another keeps working on: a PSE and a key on the token of its own, and files. */
  private static final class Slot {
    final int number;
    final String pse;
    final String tokenKey;
    final String tokenCertificate;
    final Path files;
    Key pseKey;
    Key tokenPublicKey;

    Slot(int number, String pse, Path files) {
      this.number = number;
      this.pse = pse;
      this.tokenKey = Token.path("slot " + number);
      this.tokenCertificate = Token.path("certificate " + number);
      this.files = files;
    }
  }

  /** Gives the token's PIN, and keeps what setError was told since the last reset. */
  private static final class Caller extends PKCS11Wrapper {
    int code;

    @Override
    protected char[] callback() {
      return Token.PIN.toCharArray();
    }

    @Override
    protected void setError(int value) {
      code = value;
    }
  }

  /** Ends a piece of work whose call has failed. */
  private static final class Failed extends Exception {
    private static final long serialVersionUID = 1;
    final String call;
    final int code;

    Failed(String call, int code) {
      super(call, null, false, false);
      this.call = call;
      this.code = code;
    }
  }

  /** A piece of work: a few calls, whose results it checks. */
  private interface Work {
    void run(Worker worker) throws Failed, IOException;
  }

  /** How often a piece of work comes, whether it uses the token, and how long it has taken. */
  private record Piece(
      String name, int weight, boolean onToken, Work work, LongAdder runs, LongAdder nanoseconds) {
    Piece(String name, int weight, boolean onToken, Work work) {
      this(name, weight, onToken, work, new LongAdder(), new LongAdder());
    }
  }

  private static String[] pses;
  private static byte[] certificate;
  private static Key sharedPseKey;
  private static Key sharedTokenKey;
  private static byte[][] pseParts;
  private static final Object tokenPse = new Object();

  public static void main(String[] arguments) throws Exception {
    if (arguments.length != 2 + THREADS || !arguments[0].matches("[1-9][0-9]*")) {
      fail("usage: StressBench CALLS PSE1 ... PSE" + (THREADS + 1));
    }
    long total = Long.parseLong(arguments[0]);
    pses = java.util.Arrays.copyOfRange(arguments, 1, arguments.length);
    Slot[] slots = prepare(Path.of(pses[0]).toAbsolutePath().getParent().resolve("files"));

    Thread watchdog = new Thread(StressBench::watch, "watchdog");
    watchdog.setDaemon(true);
    watchdog.start();
    Thread puller = new Thread(() -> pull(total), "puller");
    puller.setDaemon(true);
    puller.start();

    long perThread = Math.max(1, total / ((long) WAVES * THREADS));
    List<long[]> samples = new ArrayList<>();
    samples.add(sample());
    long start = System.nanoTime();
    for (int wave = 1; wave <= WAVES; ++wave) {
      // The last wave makes up the rest.
      long share = wave == WAVES ? Math.max(0, total - calls.get() + THREADS - 1) / THREADS : perThread;
      List<Thread> threads = new ArrayList<>();
      for (Slot slot : slots) {
        Thread thread =
            new Thread(() -> new Worker(slot).work(share), "wave " + wave + " slot " + slot.number);
        thread.setUncaughtExceptionHandler(
            (dead, e) -> count("FAILED: " + dead.getName() + " ended with " + e));
        thread.start();
        threads.add(thread);
      }
      for (Thread thread : threads) {
        thread.join();
      }
      samples.add(sample());
      if (wave % 5 == 0 || wave == WARMING_WAVES) {
        long[] now = samples.get(wave);
        System.out.println(String.format(Locale.ROOT,
            "wave %2d: %8d calls in %6.1f s, RSS %6.1f MiB, heap %5.1f MiB, %3d descriptors", wave,
            calls.get(), (System.nanoTime() - start) / 1e9, mebibytes(now[0]), mebibytes(now[1]), now[2]));
      }
    }
    double seconds = (System.nanoTime() - start) / 1e9;
    puller.interrupt();
    puller.join();
    System.exit(report(samples, seconds) ? 0 : 1);
  }

  /**
   * Makes keys for every slot and the shared ones, and a certificate that Bouncy Castle checks, all before
   * the watchdog and the token's pulls begin.
   */
  private static Slot[] prepare(Path files) throws IOException {
    Token.reset();
    Caller caller = new Caller();
    String sharedPse = pses[THREADS];
    sharedPseKey =
        new Key(needed(caller.nativeGenerateKeyPair(sharedPse, "GOSTR3410-2012-256", "CP-A"), caller));
    sharedTokenKey =
        new Key(needed(caller.nativeGenerateKeyPair(SHARED_ON_TOKEN, "GOSTR3410-2012-256", "CP-A"), caller));
    pseParts = split(needed(caller.nativeReadPSE(sharedPse), caller));
    certificate = certificateOf(caller, sharedPse, sharedPseKey);

    Slot[] slots = new Slot[THREADS];
    for (int i = 0; i < THREADS; ++i) {
      slots[i] = new Slot(i, pses[i], Files.createDirectories(files.resolve("slot " + i)));
      String[] algorithm = ALGORITHMS[i % ALGORITHMS.length];
      slots[i].pseKey =
          new Key(needed(caller.nativeGenerateKeyPair(slots[i].pse, algorithm[0], algorithm[1]), caller));
      slots[i].tokenPublicKey = new Key(
          needed(caller.nativeGenerateKeyPair(slots[i].tokenKey, algorithm[0], algorithm[1]), caller));
    }
    return slots;
  }

  /** A self-signed certificate (RFC 5280) of the key in the PSE, signed as RFC 9215 has it. */
  private static byte[] certificateOf(Caller caller, String pse, Key key) throws IOException {
    AlgorithmIdentifier algorithm =
        new AlgorithmIdentifier(RosstandartObjectIdentifiers.id_tc26_signwithdigest_gost_3410_12_256);
    X500Name name = new X500Name("CN=Stress");
    V3TBSCertificateGenerator generator = new V3TBSCertificateGenerator();
    generator.setSerialNumber(new ASN1Integer(BigInteger.valueOf(RANDOM.nextLong() >>> 1)));
    generator.setSignature(algorithm);
    generator.setIssuer(name);
    generator.setSubject(name);
    long now = System.currentTimeMillis();
    generator.setStartDate(new Time(new Date(now)));
    generator.setEndDate(new Time(new Date(now + 86_400_000L)));
    generator.setSubjectPublicKeyInfo(SubjectPublicKeyInfo.getInstance(key.info));
    TBSCertificate tbs = generator.generateTBSCertificate();
    byte[] signed = tbs.getEncoded(ASN1Encoding.DER);
    byte[] hash = key.hash(signed);
    byte[] signature = needed(caller.nativeSign(pse, Arrays.reverse(hash)), caller);
    if (!key.verifies(hash, signature)) {
      fail("Bouncy Castle rejects the certificate's signature");
    }
    ASN1EncodableVector fields = new ASN1EncodableVector();
    fields.add(tbs);
    fields.add(algorithm);
    fields.add(new DERBitString(signature));
    return new DERSequence(fields).getEncoded(ASN1Encoding.DER);
  }

  /** The master key, the masks, the key-encryption key and the random state of an image of a PSE. */
  private static byte[][] split(byte[] image) {
    byte[][] parts = new byte[1 + PART_SIZES.length][];
    int end = image.length;
    for (int i = PART_SIZES.length; i > 0; --i) {
      parts[i] = Arrays.copyOfRange(image, end - PART_SIZES[i - 1], end);
      end -= PART_SIZES[i - 1];
    }
    parts[0] = Arrays.copyOfRange(image, 0, end);
    return parts;
  }

  /** One thread's run: a new object of its own, and pieces of work drawn at random. */
  private static final class Worker {
    final Slot slot;
    final Caller caller = new Caller();
    final ThreadLocalRandom random = ThreadLocalRandom.current();

    Worker(Slot slot) {
      this.slot = slot;
    }

    static final Piece[] MIX = {
        new Piece("signInPse", 30, false, Worker::signInPse),
        new Piece("signWithSharedPseKey", 10, false, Worker::signWithSharedPseKey),
        new Piece("signOnToken", 20, true, Worker::signOnToken),
        new Piece("signWithSharedTokenKey", 10, true, Worker::signWithSharedTokenKey),
        new Piece("generateInPse", 3, false, Worker::generateInPse),
        new Piece("generateOnToken", 3, true, Worker::generateOnToken),
        new Piece("listToken", 6, true, Worker::listToken),
        new Piece("certificateOnToken", 6, true, Worker::certificateOnToken),
        new Piece("certificateInFile", 4, false, Worker::certificateInFile),
        new Piece("files", 6, false, Worker::files),
        new Piece("copyPse", 3, false, Worker::copyPse),
        new Piece("pseOnToken", 1, true, Worker::pseOnToken),
    };
    private static final int WEIGHTS = Stream.of(MIX).mapToInt(Piece::weight).sum();

    /** This thread's calls. */
    private long made;

    void work(long share) {
      while (made < share) {
        run(pick());
      }
    }

    private Piece pick() {
      int draw = random.nextInt(WEIGHTS);
      for (Piece piece : MIX) {
        draw -= piece.weight();
        if (draw < 0) {
          return piece;
        }
      }
      throw new AssertionError();
    }

    /**
     * Runs the work, and judges it by where the token was meanwhile: work on the token must fail, with
     * CKR_TOKEN_NOT_PRESENT, when the token was out all along, and all other work must succeed unless the
     * token was pulled or put back during it.
     */
    private void run(Piece piece) {
      long before = tokenState.get();
      boolean out = before % 4 == 2;
      long start = System.nanoTime();
      try {
        piece.work().run(this);
        if (piece.onToken() && out && tokenState.get() == before) {
          count("FAILED to fail with the token out: " + piece.name());
        }
      } catch (Failed failed) {
        // While the token is being pulled or put back, a call may find it in or out.
        boolean steady = tokenState.get() == before && before % 2 == 0;
        if (!piece.onToken()) {
          count(String.format(Locale.ROOT, "FAILED, error 0x%X: %s", failed.code, failed.call));
        } else if (!steady) {
          count("failed while the token was pulled or put back: " + failed.call);
          slot.tokenPublicKey = null;
        } else if (out && failed.code == CKR_TOKEN_NOT_PRESENT) {
          count("failed as it should with the token out: " + failed.call);
          slot.tokenPublicKey = null;
        } else {
          count(String.format(Locale.ROOT, "FAILED, error 0x%X, with the token %s: %s", failed.code,
              out ? "out" : "in", failed.call));
        }
      } catch (Exception | AssertionError e) {
        count("FAILED: " + e);
      } finally {
        piece.runs().increment();
        piece.nanoseconds().add(System.nanoTime() - start);
      }
    }

    /** Counts a call that has ended. */
    private void counted() {
      ++made;
      calls.incrementAndGet();
    }

    /** Makes a native call, and fails the work when the result is null or false. */
    private <T> T call(String name, Supplier<T> call) throws Failed {
      caller.code = 0;
      T result = call.get();
      counted();
      if (result == null || Boolean.FALSE.equals(result)) {
        throw new Failed(name, caller.code);
      }
      return result;
    }

    /** Fails the work, as a call that fails does, when the token is out. */
    private void check(String name, boolean holds) throws Failed {
      if (!holds) {
        throw new Failed(name, tokenState.get() % 4 == 2 ? CKR_TOKEN_NOT_PRESENT : 0);
      }
    }

    private void sign(String path, Key key) throws Failed {
      byte[] message = new byte[1 + random.nextInt(256)];
      random.nextBytes(message);
      byte[] hash = key.hash(message);
      byte[] signature = call("nativeSign", () -> caller.nativeSign(path, Arrays.reverse(hash)));
      if (!key.verifies(hash, signature)) {
        throw new AssertionError("Bouncy Castle rejects a signature of " + path);
      }
      verified.increment();
    }

    private void signInPse() throws Failed {
      sign(slot.pse, slot.pseKey);
    }

    private void signWithSharedPseKey() throws Failed {
      sign(pses[THREADS], sharedPseKey);
    }

    private void signOnToken() throws Failed, IOException {
      if (slot.tokenPublicKey == null) {
        slot.tokenPublicKey =
            new Key(call("nativeGetPublicKey", () -> caller.nativeGetPublicKey(slot.tokenKey)));
      }
      sign(slot.tokenKey, slot.tokenPublicKey);
    }

    private void signWithSharedTokenKey() throws Failed {
      sign(SHARED_ON_TOKEN, sharedTokenKey);
    }

    private String[] algorithm() {
      return ALGORITHMS[random.nextInt(ALGORITHMS.length)];
    }

    private void generateInPse() throws Failed, IOException {
      String[] algorithm = algorithm();
      slot.pseKey = new Key(call("nativeGenerateKeyPair in a PSE",
          () -> caller.nativeGenerateKeyPair(slot.pse, algorithm[0], algorithm[1])));
      byte[] stored = call("nativeGetPublicKey in a PSE", () -> caller.nativeGetPublicKey(slot.pse));
      check("the PSE's public key", java.util.Arrays.equals(stored, slot.pseKey.info));
    }

    private void generateOnToken() throws Failed, IOException {
      String[] algorithm = algorithm();
      slot.tokenPublicKey = null;
      byte[] made = call("nativeGenerateKeyPair on the token",
          () -> caller.nativeGenerateKeyPair(slot.tokenKey, algorithm[0], algorithm[1]));
      byte[] stored = call("nativeGetPublicKey on the token", () -> caller.nativeGetPublicKey(slot.tokenKey));
      check("the token's public key", java.util.Arrays.equals(stored, made));
      slot.tokenPublicKey = new Key(made);
    }

    private void listToken() throws Failed {
      String[] keys = call("nativePrivateKeyAliases", () -> caller.nativePrivateKeyAliases(Token.PATH));
      check("the shared key among the aliases", List.of(keys).contains("shared"));
      caller.code = 0;
      String[] certificates = caller.nativeCertificateAliases(Token.PATH);
      counted();
      // None is no failure: null then comes without setError.
      if (certificates == null && caller.code != 0) {
        throw new Failed("nativeCertificateAliases", caller.code);
      }
      check("tokenIsInserted", new TokenFile(Token.PATH).isInserted());
      counted();
    }

    /** Stores the certificate in the slot's place on the token, reads it back, and destroys it. */
    private void certificateOnToken() throws Failed {
      // Storing needs a login, which the token forgets when it is pulled: reading the key logs in.
      call("nativeGetPublicKey on the token", () -> caller.nativeGetPublicKey(slot.tokenKey));
      boolean trusted = random.nextBoolean();
      call("nativeAddCertificate on the token",
          () -> caller.nativeAddCertificate(slot.tokenCertificate, certificate, trusted));
      int[] category = {-1};
      Object attributes = new Object() {
        @SuppressWarnings("unused")
        public void setCategory(int value) {
          category[0] = value;
        }
      };
      byte[] read = call("nativeGetCertificateWithAttributes on the token",
          () -> caller.nativeGetCertificateWithAttributes(slot.tokenCertificate, attributes));
      check("the token's certificate", java.util.Arrays.equals(read, certificate));
      check("the token's certificate's category", category[0] == (trusted ? 2 : 1));
      TokenFile stored = new TokenFile(slot.tokenCertificate);
      check("tokenFileExists on the token", stored.exists());
      counted();
      if (random.nextBoolean()) {
        call("nativeDestroyEntry on the token", () -> caller.nativeDestroyEntry(slot.tokenCertificate));
      } else {
        call("tokenFileDelete on the token", stored::delete);
      }
      check("tokenFileExists of what is gone", !stored.exists());
      counted();
    }

    private void certificateInFile() throws Failed {
      String file = slot.files.resolve("certificate.der").toString();
      call("nativeAddCertificate in a file", () -> caller.nativeAddCertificate(file, certificate, false));
      byte[] read = call("nativeGetCertificate from a file", () -> caller.nativeGetCertificate(file));
      check("the file's certificate", java.util.Arrays.equals(read, certificate));
      call("nativeDestroyEntry of a file", () -> caller.nativeDestroyEntry(file));
    }

    /** Writes a file, reads it, measures and lists it, and deletes it. */
    private void files() throws Failed, IOException {
      String path = slot.files.resolve("file").toString();
      byte[] content = new byte[random.nextInt(4096)];
      random.nextBytes(content);
      try (TokenFileOutputStream out = new TokenFileOutputStream(path, random.nextBoolean())) {
        out.write(content);
      } finally {
        counted();
      }
      byte[] read;
      try (TokenFileInputStream in = new TokenFileInputStream(path)) {
        read = in.readAllBytes();
      } finally {
        counted();
      }
      check("tokenFileRead", java.util.Arrays.equals(read, content));
      TokenFile file = new TokenFile(path);
      check("tokenFileLength", call("tokenFileLength", file::length) == content.length);
      String[] names = call("tokenFileList", new TokenFile(slot.files.toString())::list);
      check("tokenFileList", List.of(names).contains("file"));
      call("tokenFileDelete", file::delete);
      check("tokenFileExists of a deleted file", !file.exists());
      counted();
    }

    /** Copies the slot's PSE into a directory of its own, reads the copy raw, and erases it. */
    private void copyPse() throws Failed {
      byte[][] parts = split(call("nativeReadPSE", () -> caller.nativeReadPSE(slot.pse)));
      String copy = slot.files.resolve("pse").toString();
      call("nativeWritePSE", () -> caller.nativeWritePSE(copy, parts[0], parts[1], parts[2], parts[3]));
      byte[][] written = split(call("nativeReadRawPSE", () -> caller.nativeReadRawPSE(copy)));
      for (int i = 0; i < 3; ++i) {
        check("the copy of the PSE", java.util.Arrays.equals(written[i], parts[i]));
      }
      call("nativeErasePSE", () -> caller.nativeErasePSE(copy));
    }

    /** The token has one PSE, which one thread at a time writes, reads and erases. */
    private void pseOnToken() throws Failed {
      synchronized (tokenPse) {
        byte[][] parts = pseParts;
        call("nativeWritePSE on the token",
            () -> caller.nativeWritePSE(Token.PATH, parts[0], parts[1], parts[2], parts[3]));
        byte[][] read = split(call("nativeReadPSE on the token", () -> caller.nativeReadPSE(Token.PATH)));
        for (int i = 0; i < 3; ++i) {
          check("the token's PSE", java.util.Arrays.equals(read[i], parts[i]));
        }
        call("nativeErasePSE on the token", () -> caller.nativeErasePSE(Token.PATH));
      }
    }
  }

  private static void count(String kind) {
    failures.computeIfAbsent(kind, k -> new LongAdder()).increment();
  }

  /** Pulls the token out for a while, PULLS times spread over the calls. */
  private static void pull(long total) {
    try {
      for (int pull = 0; pull < PULLS; ++pull) {
        long due = total * (2 * pull + 1) / (2 * PULLS);
        while (calls.get() < due) {
          Thread.sleep(1);
        }
        tokenState.incrementAndGet();
        Token.remove();
        tokenState.incrementAndGet();
        Thread.sleep(ABSENCE_MILLISECONDS);
        tokenState.incrementAndGet();
        Token.insert();
        tokenState.incrementAndGet();
      }
    } catch (InterruptedException e) {
      // The calls are made: the token stays in.
    }
  }

  /** Ends the run with every thread's stack when no call has ended for STALL_SECONDS. */
  private static void watch() {
    long seen = -1;
    long since = System.nanoTime();
    while (true) {
      try {
        Thread.sleep(1000);
      } catch (InterruptedException e) {
        return;
      }
      long now = calls.get();
      if (now != seen) {
        seen = now;
        since = System.nanoTime();
      } else if (System.nanoTime() - since > STALL_SECONDS * 1_000_000_000L) {
        System.out.println("No call has ended for " + STALL_SECONDS + " s, after " + now + " calls:");
        for (ThreadInfo thread : ManagementFactory.getThreadMXBean().dumpAllThreads(true, true)) {
          System.out.print(stackOf(thread));
        }
        long[] deadlocked = ManagementFactory.getThreadMXBean().findDeadlockedThreads();
        System.out.println(
            deadlocked == null ? "No Java monitor is deadlocked." : "Deadlocked: " + deadlocked.length);
        System.out.flush();
        Runtime.getRuntime().halt(3);
      }
    }
  }

  /** The whole stack, which ThreadInfo.toString cuts at eight frames. */
  private static String stackOf(ThreadInfo thread) {
    StringBuilder text = new StringBuilder();
    text.append('"').append(thread.getThreadName()).append("\" ").append(thread.getThreadState());
    if (thread.getLockName() != null) {
      text.append(" on ").append(thread.getLockName());
    }
    text.append('\n');
    for (StackTraceElement frame : thread.getStackTrace()) {
      text.append("    at ").append(frame).append('\n');
    }
    return text.toString();
  }

  /** The process's resident memory, the heap after a collection, and its open descriptors. */
  private static long[] sample() throws IOException {
    System.gc();
    System.gc();
    long heap = ManagementFactory.getMemoryMXBean().getHeapMemoryUsage().getUsed();
    long rss = -1;
    for (String line : Files.readAllLines(Path.of("/proc/self/status"))) {
      if (line.startsWith("VmRSS:")) {
        rss = Long.parseLong(line.replaceAll("[^0-9]", "")) << 10;
      }
    }
    long descriptors;
    try (Stream<Path> open = Files.list(Path.of("/proc/self/fd"))) {
      descriptors = open.count();
    }
    return new long[] {rss, heap, descriptors};
  }

  private static double mebibytes(long bytes) {
    return bytes / 1048576.0;
  }

  /** Prints the figures, and tells whether all held. */
  private static boolean report(List<long[]> samples, double seconds) {
    boolean held = true;
    long made = calls.get();
    System.out.println(
        String.format(Locale.ROOT, "%d calls in %.1f s, %.0f calls/s, on %d threads in %d waves", made,
            seconds, made / seconds, THREADS, WAVES));
    System.out.println(String.format(Locale.ROOT, "%d signatures verified by Bouncy Castle", verified.sum()));
    for (Map.Entry<String, LongAdder> kind : new TreeMap<>(failures).entrySet()) {
      System.out.println(String.format(Locale.ROOT, "%9d %s", kind.getValue().sum(), kind.getKey()));
      held &= !kind.getKey().startsWith("FAILED");
    }
    for (Piece piece : Worker.MIX) {
      long runs = piece.runs().sum();
      System.out.println(String.format(Locale.ROOT, "%9d %-22s %8.0f us each", runs, piece.name(),
          piece.nanoseconds().sum() / 1e3 / Math.max(1, runs)));
    }
    if (tokenState.get() != 4L * PULLS) {
      System.out.println("MISSED: the token was pulled " + tokenState.get() / 4 + " times of " + PULLS);
      held = false;
    }

    long[] first = samples.get(0);
    long[] warm = samples.get(WARMING_WAVES);
    long[] last = samples.get(samples.size() - 1);
    String[] names = {"RSS", "heap after GC", "descriptors"};
    long[] bounds = {RSS_BOUND, HEAP_BOUND, DESCRIPTOR_BOUND};
    for (int i = 0; i < names.length; ++i) {
      long growth = last[i] - warm[i];
      boolean flat = growth <= bounds[i];
      held &= flat;
      System.out.println(i == 2
              ? String.format(Locale.ROOT,
                  "%-14s start %8d  after wave %d %8d  end %8d  growth %+d of %d  %s", names[i], first[i],
                  WARMING_WAVES, warm[i], last[i], growth, bounds[i], flat ? "flat" : "GREW")
              : String.format(Locale.ROOT,
                  "%-14s start %6.1f MiB  after wave %d %6.1f MiB  end %6.1f MiB  growth %+.1f of %.0f MiB  %s",
                  names[i], mebibytes(first[i]), WARMING_WAVES, mebibytes(warm[i]), mebibytes(last[i]),
                  mebibytes(growth), mebibytes(bounds[i]), flat ? "flat" : "GREW"));
    }
    return held;
  }

  /** The result of a call made before the run, which must not fail. */
  private static <T> T needed(T result, Caller caller) {
    if (result == null) {
      fail(String.format(Locale.ROOT, "a call failed before the run, error 0x%X", caller.code));
    }
    return result;
  }

  private static void fail(String why) {
    System.err.println(why);
    Runtime.getRuntime().halt(2);
  }
}
