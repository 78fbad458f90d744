// The game's analytics events, named by a tree of nested types.
public class GAEvent
{
	public struct Event { }

	public struct Button
	{
		public struct Title { }
		public struct Header { }
		public struct Help { }

		public struct Book
		{
			public struct Kelmar { }
			public struct KelmarSNS { }
		}
	}

	public struct Fusuma
	{
		public struct Open { }
		public struct CanUse { }
		public struct CanBuy { }
	}

	public struct KelmarCount
	{
		public struct Get { }
	}

	public struct ObasanCount
	{
		public struct Get { }
	}

	public struct LoginCount { }
	public struct Complete { }
}
