import java.io.IOException;
import java.math.BigInteger;
import java.security.SecureRandom;
import java.util.ArrayList;
import java.util.List;
import java.util.Locale;
import java.util.concurrent.Phaser;
import java.util.concurrent.atomic.AtomicInteger;
import org.bouncycastle.asn1.cryptopro.CryptoProObjectIdentifiers;
import org.bouncycastle.asn1.cryptopro.ECGOST3410NamedCurves;
import org.bouncycastle.crypto.generators.ECKeyPairGenerator;
import org.bouncycastle.crypto.params.ECKeyGenerationParameters;
import org.bouncycastle.crypto.params.ECNamedDomainParameters;
import org.bouncycastle.crypto.params.ParametersWithRandom;
import org.bouncycastle.crypto.signers.ECGOST3410_2012Signer;
import org.bouncycastle.crypto.util.PublicKeyFactory;
import org.bouncycastle.util.Arrays;
import ru.korvel.crypto.pkcs11.PKCS11Wrapper;

/**
 * SignBench FILTER PSE1 ... PSE8: times {@code nativeSign} in this JVM beside Bouncy Castle, and goes on
 * with the table of {@code bin/bench}, in its columns and with its harness: the rows whose work contains
 * FILTER. Each PSE has its key REPLACED, which then signs from the cache of open keys, as an application's
 * does after its first signature. Exits with 1 when a row misses its target, and 2 when a call fails.
 */
public final class SignBench {
  // Contenders take turns in short slices and each keeps its best one, so that other load on the machine
  // does not favour any of them. Bouncy Castle reaches its speed once the JIT has compiled it, which takes
  // it most of a second of signing: each contender has a second first, which does not count.
  private static final int ROUNDS = 15;
  private static final long SLICE_NANOSECONDS = 30_000_000;
  private static final long WARMING_NANOSECONDS = 1_000_000_000;
  private static final int THREADS = 8;
  private static final int HASH_SIZE = 32;

  private static final SecureRandom RANDOM = new SecureRandom();

  /** What is timed, over and over. */
  private interface Operation {
    void run();
  }

  /** Makes keys and buffers, and returns the operation that uses them; untimed, once for each thread. */
  private interface Setup {
    Operation make();
  }

  /** Operations a second over one slice. */
  private interface Slice {
    double rate() throws InterruptedException;
  }

  private record Row(String work, Setup ours, int threads, String peer, Setup theirs, double target) {}

  private static final class Contender {
    final String name;
    final Slice slice;
    double rate;

    Contender(String name, Setup setup, int threads) {
      this.name = name;
      if (threads == 1) {
        Operation operation = setup.make();
        slice = () -> rateOf(operation);
      } else {
        slice = () -> rateOnThreads(setup, threads);
      }
    }
  }

  public static void main(String[] arguments) throws IOException, InterruptedException {
    if (arguments.length != 1 + THREADS) {
      fail("usage: SignBench FILTER PSE1 ... PSE" + THREADS);
    }
    String filter = arguments[0];
    List<String> keys = new ArrayList<>();
    for (int i = 1; i < arguments.length; ++i) {
      keys.add(keyIn(arguments[i]));
    }

    // Setups take the keys in turn, so that the threads of a slice have one each.
    AtomicInteger taken = new AtomicInteger();
    Setup eachOnItsOwnKey = () -> nativeSigning(keys.get(taken.getAndIncrement() % THREADS));
    String work = "Java nativeSign, CryptoPro A";
    List<Row> rows = List.of(
        new Row(work, () -> nativeSigning(keys.get(0)), 1, "bcprov", SignBench::bouncyCastleSigning, 10),
        new Row(work + ", 8 keys, 8 threads", eachOnItsOwnKey, THREADS, "1 thread", eachOnItsOwnKey, 5));

    int missed = 0;
    for (Row row : rows) {
      if (row.work().contains(filter) && !run(row)) {
        ++missed;
      }
    }
    System.exit(missed == 0 ? 0 : 1);
  }

  /** Measures and prints the row. False when it misses its target. */
  private static boolean run(Row row) throws InterruptedException {
    List<Contender> contenders =
        List.of(new Contender("ours", row.ours(), row.threads()), new Contender(row.peer(), row.theirs(), 1));
    for (Contender contender : contenders) {
      for (long start = System.nanoTime(); System.nanoTime() - start < WARMING_NANOSECONDS;) {
        contender.slice.rate();
      }
    }
    for (int round = 0; round < ROUNDS; ++round) {
      for (Contender contender : contenders) {
        contender.rate = Math.max(contender.rate, contender.slice.rate());
      }
    }

    Contender ours = contenders.get(0);
    Contender theirs = contenders.get(1);
    double ratio = ours.rate / theirs.rate;
    boolean met = ratio >= row.target();
    System.out.println(
        String.format(Locale.ROOT, "%-48s %-5s %10.0f  %-10s %10.0f %7.2f %7.2f  %s", row.work(), "op/s",
            ours.rate, theirs.name, theirs.rate, ratio, row.target(), met ? "met" : "MISSED"));
    return met;
  }

  /**
   * Operations a second over one slice. The batches grow, so that reading the clock costs next to nothing.
   */
  private static double rateOf(Operation operation) {
    long start = System.nanoTime();
    for (long done = 0;;) {
      long batch = done / 8 + 1;
      for (long i = 0; i < batch; ++i) {
        operation.run();
      }
      done += batch;
      long elapsed = System.nanoTime() - start;
      if (elapsed >= SLICE_NANOSECONDS) {
        return done * 1e9 / elapsed;
      }
    }
  }

  /** Each thread sets itself up, as it would in an application, and then all start together. */
  private static double rateOnThreads(Setup setup, int count) throws InterruptedException {
    double[] rates = new double[count];
    Phaser ready = new Phaser(count);
    List<Thread> threads = new ArrayList<>();
    for (int i = 0; i < count; ++i) {
      int slot = i;
      Thread thread = new Thread(() -> {
        Operation operation = setup.make();
        ready.arriveAndAwaitAdvance();
        rates[slot] = rateOf(operation);
      });
      thread.start();
      threads.add(thread);
    }
    double sum = 0;
    for (int i = 0; i < count; ++i) {
      threads.get(i).join();
      sum += rates[i];
    }
    return sum;
  }

  /**
   * Gives the PSE a new key, and has Bouncy Castle check a signature, so that what is timed is the real
   * thing.
   */
  private static String keyIn(String pse) throws IOException {
    PKCS11Wrapper wrapper = new PKCS11Wrapper();
    byte[] publicKey = succeeded(wrapper.nativeGenerateKeyPair(pse, "GOSTR3410-2012-256", "CP-A"));
    byte[] hash = sampleHash();
    byte[] signature = succeeded(wrapper.nativeSign(pse, Arrays.reverse(hash)));

    // s then r, big-endian; Bouncy Castle takes the hash as printed, and reverses it itself.
    ECGOST3410_2012Signer verifier = new ECGOST3410_2012Signer();
    verifier.init(false, PublicKeyFactory.createKey(publicKey));
    BigInteger s = new BigInteger(1, Arrays.copyOfRange(signature, 0, HASH_SIZE));
    BigInteger r = new BigInteger(1, Arrays.copyOfRange(signature, HASH_SIZE, 2 * HASH_SIZE));
    if (!verifier.verifySignature(hash, r, s)) {
      fail("Bouncy Castle rejects a signature of the key in " + pse);
    }
    return pse;
  }

  /** The first signature opens the key, and leaves it in the cache for the rest. */
  private static Operation nativeSigning(String key) {
    PKCS11Wrapper wrapper = new PKCS11Wrapper();
    byte[] hash = sampleHash();
    succeeded(wrapper.nativeSign(key, hash));
    return () -> succeeded(wrapper.nativeSign(key, hash));
  }

  /** The same work through Bouncy Castle's own classes: a 32-byte hash signed with a key in memory. */
  private static Operation bouncyCastleSigning() {
    ECNamedDomainParameters curve =
        new ECNamedDomainParameters(CryptoProObjectIdentifiers.gostR3410_2001_CryptoPro_A,
            ECGOST3410NamedCurves.getByOIDX9(CryptoProObjectIdentifiers.gostR3410_2001_CryptoPro_A));
    ECKeyPairGenerator generator = new ECKeyPairGenerator();
    generator.init(new ECKeyGenerationParameters(curve, RANDOM));
    ECGOST3410_2012Signer signer = new ECGOST3410_2012Signer();
    signer.init(true, new ParametersWithRandom(generator.generateKeyPair().getPrivate(), RANDOM));
    byte[] hash = sampleHash();
    return () -> signer.generateSignature(hash);
  }

  /** Bytes without a pattern. */
  private static byte[] sampleHash() {
    byte[] hash = new byte[HASH_SIZE];
    RANDOM.nextBytes(hash);
    return hash;
  }

  /** Ends the run unless the call succeeded: a call that fails is quick, and would look good in the table. */
  private static byte[] succeeded(byte[] result) {
    if (result == null) {
      fail("a native call failed");
    }
    return result;
  }

  private static void fail(String why) {
    System.err.println(why);
    Runtime.getRuntime().halt(2);
  }
}
